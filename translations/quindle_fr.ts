<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="fr">
<context>
    <name>EditorCommand</name>
    <message>
        <source>The editor command has a quote that is not closed.</source>
        <translation>La commande de l’éditeur contient un guillemet non fermé.</translation>
    </message>
    <message>
        <source>The editor command needs %f where the file&apos;s name goes, for example: kate --line %l %f</source>
        <translation>La commande de l’éditeur doit contenir %f à la place du nom du fichier, par exemple&#xa0;: kate --line %l %f</translation>
    </message>
    <message>
        <source>The editor %1 is not a program.</source>
        <translation>L’éditeur %1 n’est pas un programme.</translation>
    </message>
    <message>
        <source>The editor %1 cannot be found.</source>
        <translation>L’éditeur %1 est introuvable.</translation>
    </message>
    <message>
        <source>The editor command is empty.</source>
        <translation>La commande de l’éditeur est vide.</translation>
    </message>
    <message>
        <source>Cannot start the editor %1. %2</source>
        <translation>Impossible de lancer l’éditeur %1. %2</translation>
    </message>
</context>
<context>
    <name>OpenWithDialog</name>
    <message>
        <source>Open With</source>
        <translation>Ouvrir avec</translation>
    </message>
    <message>
        <source>Choose an application to open “%1”:</source>
        <translation>Choisissez une application pour ouvrir «&#xa0;%1&#xa0;»&#xa0;:</translation>
    </message>
    <message>
        <source>Recommended Applications</source>
        <translation>Applications recommandées</translation>
    </message>
    <message>
        <source>Other Applications</source>
        <translation>Autres applications</translation>
    </message>
</context>
<context>
    <name>PatternError</name>
    <message>
        <source>\ at end of pattern</source>
        <translation>\ à la fin du motif</translation>
    </message>
    <message>
        <source>numbers out of order in {} quantifier</source>
        <translation>nombres dans le mauvais ordre dans le quantificateur {}</translation>
    </message>
    <message>
        <source>missing terminating ] for character class</source>
        <translation>] fermant manquant pour la classe de caractères</translation>
    </message>
    <message>
        <source>range out of order in character class</source>
        <translation>intervalle dans le mauvais ordre dans la classe de caractères</translation>
    </message>
    <message>
        <source>quantifier does not follow a repeatable item</source>
        <translation>quantificateur placé après un élément non répétable</translation>
    </message>
    <message>
        <source>missing closing parenthesis</source>
        <translation>parenthèse fermante manquante</translation>
    </message>
    <message>
        <source>unmatched closing parenthesis</source>
        <translation>parenthèse fermante sans parenthèse ouvrante</translation>
    </message>
    <message>
        <source>%1: %2 at character %3.</source>
        <translation>%1&#xa0;: %2 au caractère %3.</translation>
    </message>
    <message>
        <source>%1: %2 at character %3.</source>
        <comment>%2 is the pattern library&apos;s own message, in English</comment>
        <translation>%1 au caractère %3. Message de PCRE2 (en anglais)&#xa0;: %2</translation>
    </message>
</context>
<context>
    <name>PropertiesDialog</name>
    <message>
        <source>%1 Properties</source>
        <translation>Propriétés de %1</translation>
    </message>
    <message>
        <source>Name:</source>
        <translation>Nom&#xa0;:</translation>
    </message>
    <message>
        <source>Folder:</source>
        <translation>Dossier&#xa0;:</translation>
    </message>
    <message>
        <source>Type:</source>
        <translation>Type&#xa0;:</translation>
    </message>
    <message>
        <source>Size:</source>
        <translation>Taille&#xa0;:</translation>
    </message>
    <message>
        <source>Modified:</source>
        <translation>Modifié&#xa0;:</translation>
    </message>
    <message>
        <source>Accessed:</source>
        <translation>Dernier accès&#xa0;:</translation>
    </message>
    <message>
        <source>Changed:</source>
        <translation>État modifié&#xa0;:</translation>
    </message>
    <message>
        <source>Permissions:</source>
        <translation>Permissions&#xa0;:</translation>
    </message>
    <message>
        <source>Owner:</source>
        <translation>Propriétaire&#xa0;:</translation>
    </message>
    <message>
        <source>Group:</source>
        <translation>Groupe&#xa0;:</translation>
    </message>
</context>
<context>
    <name>QLineEdit</name>
    <message>
        <source>&amp;Paste</source>
        <translation>Co&amp;ller</translation>
    </message>
</context>
<context>
    <name>QObject</name>
    <message numerus="yes">
        <source>%1 bytes</source>
        <translation>
            <numerusform>%1 octet</numerusform>
            <numerusform>%1 octets</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%1 bytes (%2)</source>
        <translation>
            <numerusform>%1 octet (%2)</numerusform>
            <numerusform>%1 octets (%2)</numerusform>
        </translation>
    </message>
    <message>
        <source>&quot;%1&quot; could not be opened.
%2</source>
        <translation>Impossible d’ouvrir «&#xa0;%1&#xa0;».
%2</translation>
    </message>
    <message>
        <source>No application is installed that can open files of this type.</source>
        <translation>Aucune application installée ne peut ouvrir les fichiers de ce type.</translation>
    </message>
    <message>
        <source>Style &apos;%1&apos; not found</source>
        <translation>Style «&#xa0;%1&#xa0;» introuvable</translation>
    </message>
</context>
<context>
    <name>TFilterChoices</name>
    <message>
        <source>bytes</source>
        <translation>o</translation>
    </message>
    <message>
        <source>kB</source>
        <translation>ko</translation>
    </message>
    <message>
        <source>MB</source>
        <translation>Mo</translation>
    </message>
    <message>
        <source>GB</source>
        <translation>Go</translation>
    </message>
    <message>
        <source>modified within the last day</source>
        <translation>modifiés au cours du dernier jour</translation>
    </message>
    <message>
        <source>modified within the last week</source>
        <translation>modifiés au cours de la dernière semaine</translation>
    </message>
    <message>
        <source>modified within the last month</source>
        <translation>modifiés au cours du dernier mois</translation>
    </message>
    <message>
        <source>modified within the last year</source>
        <translation>modifiés au cours de la dernière année</translation>
    </message>
    <message>
        <source>modified from %1 to %2</source>
        <translation>modifiés du %1 au %2</translation>
    </message>
    <message>
        <source>at least %1</source>
        <translation>au moins %1</translation>
    </message>
    <message>
        <source>at most %1</source>
        <translation>au plus %1</translation>
    </message>
    <message>
        <source>no hidden files or folders</source>
        <translation>aucun fichier ou dossier caché</translation>
    </message>
    <message>
        <source>1 kB = 1024 bytes, 1 MB = 1024 kB, 1 GB = 1024 MB</source>
        <translation>1 ko = 1024 o, 1 Mo = 1024 ko, 1 Go = 1024 Mo</translation>
    </message>
</context>
<context>
    <name>TIndexDialog</name>
    <message>
        <source>Content Index</source>
        <translation>Index du contenu</translation>
    </message>
    <message>
        <source>Keep an index of searched folders (faster repeat searches)</source>
        <translation>Garder un index des dossiers parcourus (recherches répétées plus rapides)</translation>
    </message>
    <message>
        <source> MiB</source>
        <translation>&#xa0;Mio</translation>
    </message>
    <message>
        <source>Room for the indexes of all folders together; the least recently searched go first</source>
        <translation>Place pour les index de tous les dossiers ensemble&#xa0;; les moins récemment parcourus partent en premier</translation>
    </message>
    <message>
        <source>Delete the Index</source>
        <translation>Supprimer l’index</translation>
    </message>
    <message>
        <source>Size budget:</source>
        <translation>Taille maximale&#xa0;:</translation>
    </message>
    <message>
        <source>The index has been deleted.</source>
        <translation>L’index a été supprimé.</translation>
    </message>
    <message>
        <source>The index in %1 could not be deleted: %2</source>
        <translation>Impossible de supprimer l’index dans %1&#xa0;: %2</translation>
    </message>
    <message>
        <source>There was no index to delete.</source>
        <translation>Il n’y avait aucun index à supprimer.</translation>
    </message>
</context>
<context>
    <name>TMain</name>
    <message>
        <source>File name or extension:</source>
        <translation>Nom ou extension&#xa0;:</translation>
    </message>
    <message>
        <source>Search</source>
        <translation>Rechercher</translation>
    </message>
    <message>
        <source>Stop</source>
        <translation>Arrêter</translation>
    </message>
    <message>
        <source>Clear</source>
        <translation>Effacer</translation>
    </message>
    <message>
        <source>Select Target Directory...</source>
        <translation>Choisir le dossier...</translation>
    </message>
    <message>
        <source>Apply</source>
        <translation>Appliquer</translation>
    </message>
    <message>
        <source>Open</source>
        <translation>Ouvrir</translation>
    </message>
    <message>
        <source>Open With…</source>
        <translation>Ouvrir avec…</translation>
    </message>
    <message>
        <source>Properties</source>
        <translation>Propriétés</translation>
    </message>
    <message>
        <source>Open file location</source>
        <translation>Ouvrir l’emplacement</translation>
    </message>
    <message>
        <source>Copy text to Clipboard</source>
        <translation>Copier le texte</translation>
    </message>
    <message>
        <source>Copy results to Clipboard</source>
        <translation>Copier les résultats dans le presse-papiers</translation>
    </message>
    <message>
        <source>About Quindle</source>
        <translation>À propos de Quindle</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Fermer</translation>
    </message>
    <message>
        <source>Save Results As…</source>
        <translation>Enregistrer les résultats sous…</translation>
    </message>
    <message>
        <source>&amp;File</source>
        <translation>&amp;Fichier</translation>
    </message>
    <message>
        <source>Copy preview text to Clipboard</source>
        <translation>Copier le texte de l’aperçu dans le presse-papiers</translation>
    </message>
    <message>
        <source>&amp;Info</source>
        <translation>&amp;Info</translation>
    </message>
    <message>
        <source>Text to find:</source>
        <translation>Texte à chercher&#xa0;:</translation>
    </message>
    <message>
        <source>Case Sensitive</source>
        <translation>Respecter la casse</translation>
    </message>
    <message>
        <source>Target directory:</source>
        <translation>Dossier cible&#xa0;:</translation>
    </message>
    <message>
        <source>Include subfolders</source>
        <translation>Avec sous-dossiers</translation>
    </message>
    <message>
        <source>Text to find</source>
        <translation>Texte à chercher</translation>
    </message>
    <message>
        <source>Only search for text in files less than</source>
        <translation>Texte dans les fichiers de moins de</translation>
    </message>
    <message>
        <source>1 MB</source>
        <translation>1 Mo</translation>
    </message>
    <message>
        <source>10 MB</source>
        <translation>10 Mo</translation>
    </message>
    <message>
        <source>20 MB</source>
        <translation>20 Mo</translation>
    </message>
    <message>
        <source>30 MB</source>
        <translation>30 Mo</translation>
    </message>
    <message>
        <source>40 MB</source>
        <translation>40 Mo</translation>
    </message>
    <message>
        <source>50 MB</source>
        <translation>50 Mo</translation>
    </message>
    <message>
        <source>Limit to</source>
        <translation>Max.</translation>
    </message>
    <message>
        <source>hits per file</source>
        <translation>par fichier</translation>
    </message>
    <message>
        <source>Results</source>
        <translation>Résultats</translation>
    </message>
    <message>
        <source>files</source>
        <translation>fichiers</translation>
    </message>
    <message>
        <source>Lines of context</source>
        <translation>Lignes autour</translation>
    </message>
    <message>
        <source>Lines shown before and after each hit in the preview</source>
        <translation>Lignes affichées avant et après chaque occurrence dans l’aperçu</translation>
    </message>
    <message>
        <source>Editor command:</source>
        <translation>Commande d’éditeur&#xa0;:</translation>
    </message>
    <message>
        <source>Opens a hit at a line of its preview: %f stands for the file, %l for the line. Empty: the file opens with its application.</source>
        <translation>Ouvre un résultat à une ligne de son aperçu&#xa0;: %f désigne le fichier, %l la ligne. Vide&#xa0;: le fichier s’ouvre avec son application.</translation>
    </message>
    <message>
        <source>Skip folders named:</source>
        <translation>Ignorer les dossiers&#xa0;:</translation>
    </message>
    <message>
        <source>for example: .git;node_modules</source>
        <translation>par exemple&#xa0;: .git;node_modules</translation>
    </message>
    <message>
        <source>Folder names separated by &quot;;&quot;. A folder whose name is one of them exactly is not searched.</source>
        <translation>Noms de dossiers séparés par «&#xa0;;&#xa0;». Un dossier dont le nom est exactement l’un d’eux n’est pas parcouru.</translation>
    </message>
    <message>
        <source>Options</source>
        <translation>Options</translation>
    </message>
    <message>
        <source>Preview</source>
        <translation>Aperçu</translation>
    </message>
    <message>
        <source>Any time</source>
        <translation>Indifférent</translation>
    </message>
    <message>
        <source>Last day</source>
        <translation>1 jour</translation>
    </message>
    <message>
        <source>Last week</source>
        <translation>1 semaine</translation>
    </message>
    <message>
        <source>Last month</source>
        <translation>1 mois</translation>
    </message>
    <message>
        <source>Last year</source>
        <translation>1 an</translation>
    </message>
    <message>
        <source>Between</source>
        <translation>Entre</translation>
    </message>
    <message>
        <source>List only files whose contents changed in this time</source>
        <translation>Ne lister que les fichiers dont le contenu a changé pendant cette période</translation>
    </message>
    <message>
        <source>Modified:</source>
        <translation>Modifié&#xa0;:</translation>
    </message>
    <message>
        <source>The first day of the range</source>
        <translation>Premier jour de la période</translation>
    </message>
    <message>
        <source>The last day of the range</source>
        <translation>Dernier jour de la période</translation>
    </message>
    <message>
        <source>Leave empty for no lower bound</source>
        <translation>Laisser vide pour n’avoir aucun minimum</translation>
    </message>
    <message>
        <source>Leave empty for no upper bound</source>
        <translation>Laisser vide pour n’avoir aucun maximum</translation>
    </message>
    <message>
        <source>Size at least</source>
        <translation>Taille de</translation>
    </message>
    <message>
        <source>at most</source>
        <translation>à</translation>
    </message>
    <message>
        <source>Include hidden files and folders</source>
        <translation>Inclure les fichiers et dossiers cachés</translation>
    </message>
    <message>
        <source>Files and folders whose name starts with &quot;.&quot;</source>
        <translation>Fichiers et dossiers dont le nom commence par «&#xa0;.&#xa0;»</translation>
    </message>
    <message>
        <source>The &quot;Modified&quot; range is empty: its first day, %1, is after its last, %2.</source>
        <translation>La période «&#xa0;Modifié&#xa0;» est vide&#xa0;: son premier jour, %1, est après son dernier, %2.</translation>
    </message>
    <message>
        <source>The &quot;Size&quot; range is empty: at least %1 is more than at most %2.</source>
        <translation>La plage «&#xa0;Taille&#xa0;» est vide&#xa0;: le minimum, %1, dépasse le maximum, %2.</translation>
    </message>
    <message>
        <source>Filtered: %1</source>
        <translation>Filtré&#xa0;: %1</translation>
    </message>
    <message>
        <source>Every search leaves out what the filters on the Options page leave out.</source>
        <translation>Chaque recherche omet ce que les filtres de la page Options omettent.</translation>
    </message>
    <message>
        <source>The application has encountered an error and will now close. Error message - %1</source>
        <translation>L’application a rencontré une erreur et va maintenant se fermer. Message d’erreur - %1</translation>
    </message>
    <message>
        <source>Please enter a value greater than 0</source>
        <translation>Veuillez saisir une valeur supérieure à 0</translation>
    </message>
    <message>
        <source>Select Directory</source>
        <translation>Choisir un dossier</translation>
    </message>
    <message>
        <source>Open at This Line</source>
        <translation>Ouvrir à cette ligne</translation>
    </message>
    <message>
        <source>Hit %1 of %2</source>
        <translation>Occurrence %1 sur %2</translation>
    </message>
    <message>
        <source>Recent folders</source>
        <translation>Dossiers récents</translation>
    </message>
    <message>
        <source>Size</source>
        <translation>Taille</translation>
    </message>
    <message>
        <source>Modified</source>
        <translation>Modifié</translation>
    </message>
    <message>
        <source>Text files, one path per line (*.txt)</source>
        <translation>Fichiers texte, un chemin par ligne (*.txt)</translation>
    </message>
    <message>
        <source>CSV files (*.csv)</source>
        <translation>Fichiers CSV (*.csv)</translation>
    </message>
    <message>
        <source>Save Results As</source>
        <translation>Enregistrer les résultats sous</translation>
    </message>
    <message>
        <source>results.txt</source>
        <translation>resultats.txt</translation>
    </message>
    <message>
        <source>The results could not be saved to %1: %2</source>
        <translation>Impossible d’enregistrer les résultats dans %1&#xa0;: %2</translation>
    </message>
    <message>
        <source>Please select a valid target directory</source>
        <translation>Veuillez choisir un dossier cible valide</translation>
    </message>
    <message>
        <source>Searching, please wait</source>
        <translation>Recherche en cours, veuillez patienter</translation>
    </message>
    <message numerus="yes">
        <source>Found %n file(s).</source>
        <translation>
            <numerusform>%n fichier trouvé.</numerusform>
            <numerusform>%n fichiers trouvés.</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>The search returned more than %n results. Only the first %n will be displayed.</source>
        <translation>
            <numerusform>La recherche a donné plus de %n résultat. Seul le premier sera affiché.</numerusform>
            <numerusform>La recherche a donné plus de %n résultats. Seuls les %n premiers seront affichés.</numerusform>
        </translation>
    </message>
    <message>
        <source>Use the file name/extension or text to find fields to narrow results.</source>
        <translation>Utilisez les champs du nom ou de l’extension et du texte à chercher pour affiner les résultats.</translation>
    </message>
    <message numerus="yes">
        <source>%n could not be read</source>
        <translation>
            <numerusform>%n illisible</numerusform>
            <numerusform>%n illisibles</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>and %n more</source>
        <translation>
            <numerusform>et %n autre</numerusform>
            <numerusform>et %n autres</numerusform>
        </translation>
    </message>
    <message>
        <source>The application encountered an error during execution and will now close.</source>
        <translation>L’application a rencontré une erreur en cours d’exécution et va maintenant se fermer.</translation>
    </message>
    <message>
        <source>Contains</source>
        <translation>Contient</translation>
    </message>
    <message>
        <source>Wildcards (*, ?, [...])</source>
        <translation>Jokers (*, ?, [...])</translation>
    </message>
    <message>
        <source>Regular expression</source>
        <translation>Expression régulière</translation>
    </message>
    <message>
        <source>Whole word</source>
        <translation>Mot entier</translation>
    </message>
    <message>
        <source>The file name is not a valid wildcard pattern</source>
        <translation>Le nom de fichier n’est pas un motif de jokers valide</translation>
    </message>
    <message>
        <source>The file name is not a valid regular expression</source>
        <translation>Le nom de fichier n’est pas une expression régulière valide</translation>
    </message>
    <message>
        <source>The text to find is not a valid regular expression</source>
        <translation>Le texte à chercher n’est pas une expression régulière valide</translation>
    </message>
    <message>
        <source>The text to find is not a valid word</source>
        <translation>Le texte à chercher n’est pas un mot valide</translation>
    </message>
    <message>
        <source>Found 0 file(s). * and ? match only themselves here: choose Wildcards in the name field&apos;s menu to use them as wildcards.</source>
        <translation>0 fichier trouvé. * et ? sont pris ici tels quels&#xa0;: choisissez «&#xa0;Jokers&#xa0;» dans le menu du champ du nom.</translation>
    </message>
    <message>
        <source>Use the desktop&apos;s style</source>
        <translation>Utiliser le style du bureau</translation>
    </message>
    <message>
        <source>Content Index…</source>
        <translation>Index du contenu…</translation>
    </message>
    <message numerus="yes">
        <source>%n passed over unread through the index.</source>
        <translation>
            <numerusform>%n fichier ignoré sans lecture grâce à l’index.</numerusform>
            <numerusform>%n fichiers ignorés sans lecture grâce à l’index.</numerusform>
        </translation>
    </message>
    <message>
        <source>The index was not used: %1</source>
        <translation>L’index n’a pas été utilisé&#xa0;: %1</translation>
    </message>
    <message numerus="yes">
        <source>The results returned more than %n text hits. Only the first %n will be displayed.</source>
        <translation>
            <numerusform>Plus de %n occurrence du texte trouvée. Seule la première sera affichée.</numerusform>
            <numerusform>Plus de %n occurrences du texte trouvées. Seules les %n premières seront affichées.</numerusform>
        </translation>
    </message>
    <message>
        <source>The index: %1</source>
        <translation>L’index&#xa0;: %1</translation>
    </message>
    <message>
        <source>Next Hit</source>
        <translation>Occurrence suivante</translation>
    </message>
    <message>
        <source>Previous Hit</source>
        <translation>Occurrence précédente</translation>
    </message>
    <message>
        <source>Columns</source>
        <translation>Colonnes</translation>
    </message>
    <message numerus="yes">
        <source>%n found</source>
        <translation>
            <numerusform>%n trouvé</numerusform>
            <numerusform>%n trouvés</numerusform>
        </translation>
    </message>
    <message>
        <source>Searching in %1</source>
        <translation>Recherche dans %1</translation>
    </message>
    <message>
        <source>Stopped before the end</source>
        <translation>Arrêtée avant la fin</translation>
    </message>
    <message>
        <source>The search was stopped: files it had not reached yet are not listed.</source>
        <translation>La recherche a été arrêtée&#xa0;: les fichiers qu’elle n’avait pas encore atteints ne sont pas listés.</translation>
    </message>
    <message>
        <source>Found 0 file(s). Without * or ? a wildcard pattern matches only the whole name: write *%1* to find names that contain it.</source>
        <translation>0 fichier trouvé. Sans * ni ?, un motif à jokers ne correspond qu’au nom entier&#xa0;: écrivez *%1* pour trouver les noms qui le contiennent.</translation>
    </message>
    <message>
        <source>e.g. kate -l %l %f</source>
        <translation>ex. kate -l %l %f</translation>
    </message>
    <message numerus="yes">
        <source>The index is full: %n not kept.</source>
        <translation>
            <numerusform>L’index est plein&#xa0;: %n fichier non conservé.</numerusform>
            <numerusform>L’index est plein&#xa0;: %n fichiers non conservés.</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>The index&apos;s size budget has no room for the records of %n file(s), so every search reads them. A larger budget (Info &gt; Content Index…) keeps them.</source>
        <translation>
            <numerusform>La taille maximale de l’index ne laisse pas de place pour %n fichier, que chaque recherche lit donc. Une taille plus grande (Info &gt; Index du contenu…) le conserve.</numerusform>
            <numerusform>La taille maximale de l’index ne laisse pas de place pour %n fichiers, que chaque recherche lit donc. Une taille plus grande (Info &gt; Index du contenu…) les conserve.</numerusform>
        </translation>
    </message>
    <message>
        <source>Search as &amp;you type</source>
        <translation>Rechercher pendant la &amp;saisie</translation>
    </message>
    <message>
        <source>Searches a moment after you stop typing in the name or text field, choose a mode or click a box</source>
        <translation>Recherche un instant après que vous cessez de taper dans le champ du nom ou du texte, choisissez un mode ou cliquez sur une case</translation>
    </message>
    <message>
        <source>All of these words</source>
        <translation>Tous ces mots</translation>
    </message>
    <message>
        <source>Add a Folder...</source>
        <translation>Ajouter un dossier...</translation>
    </message>
</context>
<context>
    <name>TPatternModeButton</name>
    <message>
        <source>Matches as: %1</source>
        <translation>Mode de correspondance&#xa0;: %1</translation>
    </message>
    <message>
        <source>Matches as: %1. Click or press Alt+Down to choose.</source>
        <translation>Mode de correspondance&#xa0;: %1. Cliquez ou appuyez sur Alt+Bas pour choisir.</translation>
    </message>
</context>
<context>
    <name>TPreviewDrawer</name>
    <message>
        <source>Line %1:</source>
        <translation>Ligne %1&#xa0;:</translation>
    </message>
    <message numerus="yes">
        <source>%n line(s) found containing: %1</source>
        <translation>
            <numerusform>%n ligne trouvée contenant&#xa0;: %1</numerusform>
            <numerusform>%n lignes trouvées contenant&#xa0;: %1</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>TResultsModel</name>
    <message numerus="yes">
        <source>%L1 bytes</source>
        <translation>
            <numerusform>%L1 octet</numerusform>
            <numerusform>%L1 octets</numerusform>
        </translation>
    </message>
    <message>
        <source>File Name</source>
        <translation>Nom de fichier</translation>
    </message>
    <message>
        <source>Directory</source>
        <translation>Dossier</translation>
    </message>
    <message>
        <source>Size</source>
        <translation>Taille</translation>
    </message>
    <message>
        <source>Modified</source>
        <translation>Modifié</translation>
    </message>
</context>
<context>
    <name>TfAbout</name>
    <message>
        <source>Quindle
Copyright © Tarnwick Technologies. All rights reserved.

Quindle is free of charge. You may copy it and pass it on to others, provided that it is passed on complete and unchanged, together with this notice, and that nothing is charged for it. It may not be sold, rented or bundled with another product without the written consent of Tarnwick Technologies.

THIS SOFTWARE IS PROVIDED &quot;AS IS&quot;, WITHOUT WARRANTY OF ANY KIND, EXPRESS OR IMPLIED, INCLUDING BUT NOT LIMITED TO THE WARRANTIES OF MERCHANTABILITY AND FITNESS FOR A PARTICULAR PURPOSE. IN NO EVENT SHALL TARNWICK TECHNOLOGIES BE LIABLE FOR ANY CLAIM, DAMAGES OR OTHER LIABILITY ARISING FROM THE USE OF, OR INABILITY TO USE, THIS SOFTWARE.</source>
        <translation>Quindle
Copyright © Tarnwick Technologies. Tous droits réservés.

Quindle est gratuit. Vous pouvez le copier et le transmettre à d’autres, à condition qu’il soit transmis complet et inchangé, accompagné de cet avis, et que rien ne soit facturé pour cela. Il ne peut être ni vendu, ni loué, ni fourni avec un autre produit sans l’accord écrit de Tarnwick Technologies.

CE LOGICIEL EST FOURNI «&#xa0;EN L’ÉTAT&#xa0;», SANS GARANTIE D’AUCUNE SORTE, EXPRESSE OU IMPLICITE, Y COMPRIS, MAIS SANS S’Y LIMITER, LES GARANTIES DE QUALITÉ MARCHANDE ET D’ADÉQUATION À UN USAGE PARTICULIER. EN AUCUN CAS TARNWICK TECHNOLOGIES NE POURRA ÊTRE TENU RESPONSABLE DE TOUTE RÉCLAMATION, DE TOUT DOMMAGE OU DE TOUTE AUTRE RESPONSABILITÉ DÉCOULANT DE L’UTILISATION OU DE L’IMPOSSIBILITÉ D’UTILISER CE LOGICIEL.</translation>
    </message>
    <message>
        <source>About </source>
        <translation>À propos de </translation>
    </message>
    <message>
        <source>Version:</source>
        <translation>Version&#xa0;:</translation>
    </message>
    <message>
        <source>Build Date:</source>
        <translation>Compilé le&#xa0;:</translation>
    </message>
    <message>
        <source>Tarnwick Website</source>
        <translation>Site web de Tarnwick</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Fermer</translation>
    </message>
    <message>
        <source>Copyright © %1</source>
        <translation>Copyright © %1</translation>
    </message>
    <message>
        <source>No context-sensitive help installed</source>
        <translation>Aucune aide contextuelle n’est installée</translation>
    </message>
</context>
</TS>
