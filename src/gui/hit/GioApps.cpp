/*
 * Finds through GIO the applications that can open a file or folder, and launches one of them on
 * it. A path becomes a GFile, ContentType finds its type (for a folder the type is fixed), and GIO
 * is asked for the applications of that type; all launches end in LaunchOn. Objects, lists and
 * strings that GIO hands over are held by owning pointers, so early returns release them too.
 * Failures go back to the caller as a result, with the reason in an optional string.
 */
#include "gui/hit/GioApps.h"

#include <gio/gdesktopappinfo.h>
#include <gio/gio.h>

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

namespace GioApps {

namespace {

// Gives up one reference, so a TRef may hold only a pointer that came with a reference of its own;
// a borrowed one needs g_object_ref first. unique_ptr does not call its deleter on null, so a
// failed lookup can be stored as it is.
struct TUnref {
    void operator()(gpointer object) const { g_object_unref(object); }
};
template <typename T> using TRef = std::unique_ptr<T, TUnref>;

struct TGFree {
    void operator()(gpointer p) const { g_free(p); }
};
using TGString = std::unique_ptr<gchar, TGFree>;

// Frees the nodes and drops the list's reference on each element, so an element that must outlive
// the list needs another reference.
struct TListFree {
    void operator()(GList* list) const { g_list_free_full(list, g_object_unref); }
};
using TAppList = std::unique_ptr<GList, TListFree>;

void SetError(std::string* error, std::string text) {
    if (error) {
        *error = std::move(text);
    }
}

// Takes the GError's message into error and frees it.
void TakeError(GError* gerror, std::string* error) {
    if (gerror) {
        SetError(error, gerror->message);
        g_error_free(gerror);
    }
}

// Follows links and sniffs the content where the name alone does not tell, as file managers
// do. Empty when the file cannot be examined, with the reason in error.
std::string ContentType(GFile* file, std::string* error = nullptr) {
    // GIO describes a dangling link by the link itself ("inode/symlink"): that is no file to
    // open.
    TGString path(g_file_get_path(file));
    struct stat target {};
    if (!path || stat(path.get(), &target) != 0) {
        // With a path, errno still holds stat's reason; a file without a local path never got as
        // far as stat and is reported as EINVAL.
        SetError(error, std::strerror(path ? errno : EINVAL));
        return {};
    }
    GError* gerror = nullptr;
    TRef<GFileInfo> info(g_file_query_info(file, G_FILE_ATTRIBUTE_STANDARD_CONTENT_TYPE,
                                           G_FILE_QUERY_INFO_NONE, nullptr, &gerror));
    if (!info) {
        TakeError(gerror, error);
        return {};
    }
    const char* type = g_file_info_get_content_type(info.get());
    // A file without a known type gives an empty string as well, so callers treat it like one that
    // cannot be examined.
    return type ? type : "";
}

// An application that cannot start (its program missing, or a terminal it needs) fails here.
bool LaunchOn(GAppInfo* app, GFile* file, std::string* error) {
    // A list of one node on the stack is enough: GIO only reads it during the call and takes over
    // neither the node nor the file.
    GList files{file, nullptr, nullptr};
    GError* gerror = nullptr;
    const bool launched = g_app_info_launch(app, &files, nullptr, &gerror);
    TakeError(gerror, error);
    return launched;
}

// Copies the texts out of the GAppInfo, so the entry stays usable after the list that held the
// application is freed.
TApplication Describe(GAppInfo* app, bool recommended) {
    TApplication entry;
    const char* id = g_app_info_get_id(app);
    entry.Id = id ? id : "";
    entry.Name = g_app_info_get_display_name(app);
    entry.Recommended = recommended;
    GIcon* icon = g_app_info_get_icon(app);
    // An icon comes either as theme names or as a file. For other kinds, or with no icon, both
    // fields stay empty and the dialog shows a generic one.
    if (icon && G_IS_THEMED_ICON(icon)) {
        for (const gchar* const* name = g_themed_icon_get_names(G_THEMED_ICON(icon)); *name;
             ++name) {
            entry.IconNames.emplace_back(*name);
        }
    } else if (icon && G_IS_FILE_ICON(icon)) {
        TGString iconPath(g_file_get_path(g_file_icon_get_file(G_FILE_ICON(icon))));
        if (iconPath) {
            entry.IconFile = iconPath.get();
        }
    }
    return entry;
}

bool Contains(const std::vector<TApplication>& list, const std::string& id) {
    return std::any_of(list.begin(), list.end(),
                       [&](const TApplication& app) { return app.Id == id; });
}

bool IsFileManager(GAppInfo* app) {
    const char* categories = G_IS_DESKTOP_APP_INFO(app)
                                 ? g_desktop_app_info_get_categories(G_DESKTOP_APP_INFO(app))
                                 : nullptr;
    if (!categories) {
        return false;
    }
    // The added semicolons let the first and last categories match like those between:
    // System;FileManager becomes ;System;FileManager; and is found, while a longer name that
    // merely contains the word is not.
    const std::string list = std::string(";") + categories + ";";
    return list.find(";FileManager;") != std::string::npos;
}

} // namespace

TOpenResult OpenFolder(const std::string& path, const std::string& ownId, std::string* error) {
    constexpr const char* folderType = "inode/directory";
    std::vector<TRef<GAppInfo>> candidates;
    // The default application goes in first, so it wins over the recommended ones when it is a
    // file manager itself, or when none of them is.
    if (GAppInfo* fallback = g_app_info_get_default_for_type(folderType, FALSE)) {
        candidates.emplace_back(fallback);
    }
    TAppList recommended(g_app_info_get_recommended_for_type(folderType));
    for (GList* node = recommended.get(); node; node = node->next) {
        // recommended drops its references when it is freed, so each candidate takes one of its
        // own.
        candidates.emplace_back(G_APP_INFO(g_object_ref(node->data)));
    }
    // The same application can be in the list twice, as default and as recommended; this removes
    // both. One without an id cannot be compared and stays.
    std::erase_if(candidates, [&](const TRef<GAppInfo>& app) {
        const char* id = g_app_info_get_id(app.get());
        return id && ownId == id;
    });
    if (candidates.empty()) {
        return TOpenResult::NoApplication;
    }
    const auto manager =
        std::find_if(candidates.begin(), candidates.end(),
                     [](const TRef<GAppInfo>& app) { return IsFileManager(app.get()); });
    // chosen only borrows from candidates, which must therefore live until the launch is done.
    GAppInfo* chosen = manager != candidates.end() ? manager->get() : candidates.front().get();
    TRef<GFile> folder(g_file_new_for_path(path.c_str()));
    return LaunchOn(chosen, folder.get(), error) ? TOpenResult::Launched : TOpenResult::Failed;
}

TOpenResult OpenWithDefault(const std::string& path, std::string* error) {
    TRef<GFile> file(g_file_new_for_path(path.c_str()));
    const std::string type = ContentType(file.get(), error);
    if (type.empty()) {
        return TOpenResult::Failed;
    }
    // FALSE also accepts applications that can open local paths but not URIs.
    TRef<GAppInfo> app(g_app_info_get_default_for_type(type.c_str(), FALSE));
    if (!app) {
        return TOpenResult::NoApplication;
    }
    return LaunchOn(app.get(), file.get(), error) ? TOpenResult::Launched : TOpenResult::Failed;
}

std::vector<TApplication> ApplicationsFor(const std::string& path) {
    TRef<GFile> file(g_file_new_for_path(path.c_str()));
    // The reason for a failure is not asked for: a file that cannot be examined just gets no
    // recommendations, and the other applications are still listed.
    const std::string type = ContentType(file.get());
    std::vector<TApplication> result;
    if (!type.empty()) {
        TAppList recommended(g_app_info_get_recommended_for_type(type.c_str()));
        for (GList* node = recommended.get(); node; node = node->next) {
            result.push_back(Describe(G_APP_INFO(node->data), true));
        }
    }
    // Marks where the recommended entries end. Only what follows is sorted, so GIO's own order is
    // kept before it.
    const std::size_t recommendedCount = result.size();
    TAppList all(g_app_info_get_all());
    for (GList* node = all.get(); node; node = node->next) {
        GAppInfo* app = G_APP_INFO(node->data);
        const char* id = g_app_info_get_id(app);
        // The id check keeps out what is already listed as recommended, as well as repeated ids.
        if (g_app_info_should_show(app) && id && !Contains(result, id)) {
            result.push_back(Describe(app, false));
        }
    }
    std::sort(result.begin() + static_cast<std::ptrdiff_t>(recommendedCount), result.end(),
              [](const TApplication& a, const TApplication& b) {
                  return g_utf8_collate(a.Name.c_str(), b.Name.c_str()) < 0;
              });
    return result;
}

bool Launch(const std::string& appId, const std::string& path, std::string* error) {
    TRef<GDesktopAppInfo> app(g_desktop_app_info_new(appId.c_str()));
    if (!app) {
        SetError(error, "The application " + appId + " is not installed.");
        return false;
    }
    TRef<GFile> file(g_file_new_for_path(path.c_str()));
    return LaunchOn(G_APP_INFO(app.get()), file.get(), error);
}

std::string TypeDescription(const std::string& path) {
    TRef<GFile> file(g_file_new_for_path(path.c_str()));
    const std::string type = ContentType(file.get());
    if (type.empty()) {
        return {};
    }
    TGString description(g_content_type_get_description(type.c_str()));
    // Without a description the content type itself is returned, so an empty result still means
    // that no type was found.
    return description ? description.get() : type;
}

} // namespace GioApps
