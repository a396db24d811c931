// The desktop's applications for a file, through GIO. Kept free of Qt headers: GIO's headers
// do not compile after Qt's "signals" macro.
#pragma once

#include <string>
#include <vector>

namespace GioApps {

enum class TOpenResult {
    Launched,
    NoApplication, // the file's content type has no default application
    Failed,        // the file cannot be examined (deleted, dangling link) or the launch failed
};

// Launches the default application for the file's content type on the file itself: the path's
// bytes go into a GFile as they are, never through a shell or a command line of ours. On Failed,
// error (when given) receives the reason, UTF-8.
TOpenResult OpenWithDefault(const std::string& path, std::string* error = nullptr);

// Opens the folder with the desktop's application for folders, preferring one whose entry says
// it is a file manager and never the application with the desktop file id ownId (this program,
// which is offered for folders too and would only open itself again). NoApplication when no
// other application handles folders.
TOpenResult OpenFolder(const std::string& path, const std::string& ownId,
                       std::string* error = nullptr);

struct TApplication {
    std::string Id;                     // desktop file id, for Launch
    std::string Name;                   // UTF-8
    std::vector<std::string> IconNames; // theme icon names, best first
    std::string IconFile;               // or an icon file's path
    bool Recommended = false;
};

// The applications GIO recommends for the file's type, in its order, then every other one that
// should be shown in menus, sorted by name.
std::vector<TApplication> ApplicationsFor(const std::string& path);

// Launches the application with the given desktop file id on the file. False on failure, with
// the reason in error when given.
bool Launch(const std::string& appId, const std::string& path, std::string* error = nullptr);

// The content type's human-readable description ("plain text document"), UTF-8; empty when the
// file cannot be examined.
std::string TypeDescription(const std::string& path);

} // namespace GioApps
