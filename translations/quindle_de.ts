<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de">
<context>
    <name>EditorCommand</name>
    <message>
        <source>The editor command has a quote that is not closed.</source>
        <translation>Im Editor-Befehl ist ein Anführungszeichen nicht geschlossen.</translation>
    </message>
    <message>
        <source>The editor command needs %f where the file&apos;s name goes, for example: kate --line %l %f</source>
        <translation>Der Editor-Befehl braucht %f an der Stelle des Dateinamens, zum Beispiel: kate --line %l %f</translation>
    </message>
    <message>
        <source>The editor %1 is not a program.</source>
        <translation>Der Editor %1 ist kein Programm.</translation>
    </message>
    <message>
        <source>The editor %1 cannot be found.</source>
        <translation>Der Editor %1 wurde nicht gefunden.</translation>
    </message>
    <message>
        <source>The editor command is empty.</source>
        <translation>Der Editor-Befehl ist leer.</translation>
    </message>
    <message>
        <source>Cannot start the editor %1. %2</source>
        <translation>Der Editor %1 kann nicht gestartet werden. %2</translation>
    </message>
</context>
<context>
    <name>OpenWithDialog</name>
    <message>
        <source>Open With</source>
        <translation>Öffnen mit</translation>
    </message>
    <message>
        <source>Choose an application to open “%1”:</source>
        <translation>Wählen Sie eine Anwendung, um „%1“ zu öffnen:</translation>
    </message>
    <message>
        <source>Recommended Applications</source>
        <translation>Empfohlene Anwendungen</translation>
    </message>
    <message>
        <source>Other Applications</source>
        <translation>Andere Anwendungen</translation>
    </message>
</context>
<context>
    <name>PatternError</name>
    <message>
        <source>\ at end of pattern</source>
        <translation>\ am Ende des Musters</translation>
    </message>
    <message>
        <source>numbers out of order in {} quantifier</source>
        <translation>Zahlen in falscher Reihenfolge im Quantor {}</translation>
    </message>
    <message>
        <source>missing terminating ] for character class</source>
        <translation>schließende ] der Zeichenklasse fehlt</translation>
    </message>
    <message>
        <source>range out of order in character class</source>
        <translation>Bereich in falscher Reihenfolge in der Zeichenklasse</translation>
    </message>
    <message>
        <source>quantifier does not follow a repeatable item</source>
        <translation>Quantor folgt keinem wiederholbaren Element</translation>
    </message>
    <message>
        <source>missing closing parenthesis</source>
        <translation>schließende Klammer fehlt</translation>
    </message>
    <message>
        <source>unmatched closing parenthesis</source>
        <translation>schließende Klammer ohne öffnende</translation>
    </message>
    <message>
        <source>%1: %2 at character %3.</source>
        <translation>%1: %2 bei Zeichen %3.</translation>
    </message>
    <message>
        <source>%1: %2 at character %3.</source>
        <comment>%2 is the pattern library&apos;s own message, in English</comment>
        <translation>%1 bei Zeichen %3. Meldung von PCRE2 (englisch): %2</translation>
    </message>
</context>
<context>
    <name>PropertiesDialog</name>
    <message>
        <source>%1 Properties</source>
        <translation>Eigenschaften von %1</translation>
    </message>
    <message>
        <source>Name:</source>
        <translation>Name:</translation>
    </message>
    <message>
        <source>Folder:</source>
        <translation>Ordner:</translation>
    </message>
    <message>
        <source>Type:</source>
        <translation>Typ:</translation>
    </message>
    <message>
        <source>Size:</source>
        <translation>Größe:</translation>
    </message>
    <message>
        <source>Modified:</source>
        <translation>Geändert:</translation>
    </message>
    <message>
        <source>Accessed:</source>
        <translation>Letzter Zugriff:</translation>
    </message>
    <message>
        <source>Changed:</source>
        <translation>Status geändert:</translation>
    </message>
    <message>
        <source>Permissions:</source>
        <translation>Berechtigungen:</translation>
    </message>
    <message>
        <source>Owner:</source>
        <translation>Besitzer:</translation>
    </message>
    <message>
        <source>Group:</source>
        <translation>Gruppe:</translation>
    </message>
</context>
<context>
    <name>QLineEdit</name>
    <message>
        <source>&amp;Paste</source>
        <translation>Einf&amp;ügen</translation>
    </message>
</context>
<context>
    <name>QObject</name>
    <message numerus="yes">
        <source>%1 bytes</source>
        <translation>
            <numerusform>%1 Byte</numerusform>
            <numerusform>%1 Bytes</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%1 bytes (%2)</source>
        <translation>
            <numerusform>%1 Byte (%2)</numerusform>
            <numerusform>%1 Bytes (%2)</numerusform>
        </translation>
    </message>
    <message>
        <source>&quot;%1&quot; could not be opened.
%2</source>
        <translation>„%1“ konnte nicht geöffnet werden.
%2</translation>
    </message>
    <message>
        <source>No application is installed that can open files of this type.</source>
        <translation>Es ist keine Anwendung installiert, die Dateien dieses Typs öffnen kann.</translation>
    </message>
    <message>
        <source>Style &apos;%1&apos; not found</source>
        <translation>Stil „%1“ nicht gefunden</translation>
    </message>
</context>
<context>
    <name>TFilterChoices</name>
    <message>
        <source>bytes</source>
        <translation>Byte</translation>
    </message>
    <message>
        <source>kB</source>
        <translation>kB</translation>
    </message>
    <message>
        <source>MB</source>
        <translation>MB</translation>
    </message>
    <message>
        <source>GB</source>
        <translation>GB</translation>
    </message>
    <message>
        <source>modified within the last day</source>
        <translation>innerhalb des letzten Tages geändert</translation>
    </message>
    <message>
        <source>modified within the last week</source>
        <translation>innerhalb der letzten Woche geändert</translation>
    </message>
    <message>
        <source>modified within the last month</source>
        <translation>innerhalb des letzten Monats geändert</translation>
    </message>
    <message>
        <source>modified within the last year</source>
        <translation>innerhalb des letzten Jahres geändert</translation>
    </message>
    <message>
        <source>modified from %1 to %2</source>
        <translation>geändert vom %1 bis zum %2</translation>
    </message>
    <message>
        <source>at least %1</source>
        <translation>mindestens %1</translation>
    </message>
    <message>
        <source>at most %1</source>
        <translation>höchstens %1</translation>
    </message>
    <message>
        <source>no hidden files or folders</source>
        <translation>keine versteckten Dateien oder Ordner</translation>
    </message>
    <message>
        <source>1 kB = 1024 bytes, 1 MB = 1024 kB, 1 GB = 1024 MB</source>
        <translation>1 kB = 1024 Byte, 1 MB = 1024 kB, 1 GB = 1024 MB</translation>
    </message>
</context>
<context>
    <name>TIndexDialog</name>
    <message>
        <source>Content Index</source>
        <translation>Inhaltsindex</translation>
    </message>
    <message>
        <source>Keep an index of searched folders (faster repeat searches)</source>
        <translation>Index der durchsuchten Ordner führen (schnellere Wiederholungssuchen)</translation>
    </message>
    <message>
        <source> MiB</source>
        <translation> MiB</translation>
    </message>
    <message>
        <source>Room for the indexes of all folders together; the least recently searched go first</source>
        <translation>Platz für die Indizes aller Ordner zusammen; die am längsten nicht durchsuchten werden zuerst entfernt</translation>
    </message>
    <message>
        <source>Delete the Index</source>
        <translation>Index löschen</translation>
    </message>
    <message>
        <source>Size budget:</source>
        <translation>Größenbudget:</translation>
    </message>
    <message>
        <source>The index has been deleted.</source>
        <translation>Der Index wurde gelöscht.</translation>
    </message>
    <message>
        <source>The index in %1 could not be deleted: %2</source>
        <translation>Der Index in %1 konnte nicht gelöscht werden: %2</translation>
    </message>
    <message>
        <source>There was no index to delete.</source>
        <translation>Es gab keinen Index zum Löschen.</translation>
    </message>
</context>
<context>
    <name>TMain</name>
    <message>
        <source>File name or extension:</source>
        <translation>Dateiname/-endung:</translation>
    </message>
    <message>
        <source>Search</source>
        <translation>Suchen</translation>
    </message>
    <message>
        <source>Stop</source>
        <translation>Anhalten</translation>
    </message>
    <message>
        <source>Clear</source>
        <translation>Leeren</translation>
    </message>
    <message>
        <source>Select Target Directory...</source>
        <translation>Zielordner wählen...</translation>
    </message>
    <message>
        <source>Apply</source>
        <translation>Anwenden</translation>
    </message>
    <message>
        <source>Open</source>
        <translation>Öffnen</translation>
    </message>
    <message>
        <source>Open With…</source>
        <translation>Öffnen mit …</translation>
    </message>
    <message>
        <source>Properties</source>
        <translation>Eigenschaften</translation>
    </message>
    <message>
        <source>Open file location</source>
        <translation>Speicherort öffnen</translation>
    </message>
    <message>
        <source>Copy text to Clipboard</source>
        <translation>Text kopieren</translation>
    </message>
    <message>
        <source>Copy results to Clipboard</source>
        <translation>Ergebnisse in die Zwischenablage kopieren</translation>
    </message>
    <message>
        <source>About Quindle</source>
        <translation>Über Quindle</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Schließen</translation>
    </message>
    <message>
        <source>Save Results As…</source>
        <translation>Ergebnisse speichern unter …</translation>
    </message>
    <message>
        <source>&amp;File</source>
        <translation>&amp;Datei</translation>
    </message>
    <message>
        <source>Copy preview text to Clipboard</source>
        <translation>Vorschautext in die Zwischenablage kopieren</translation>
    </message>
    <message>
        <source>&amp;Info</source>
        <translation>&amp;Info</translation>
    </message>
    <message>
        <source>Text to find:</source>
        <translation>Zu suchender Text:</translation>
    </message>
    <message>
        <source>Case Sensitive</source>
        <translation>Groß/klein beachten</translation>
    </message>
    <message>
        <source>Target directory:</source>
        <translation>Zielordner:</translation>
    </message>
    <message>
        <source>Include subfolders</source>
        <translation>Mit Unterordnern</translation>
    </message>
    <message>
        <source>Text to find</source>
        <translation>Zu suchender Text</translation>
    </message>
    <message>
        <source>Only search for text in files less than</source>
        <translation>Text nur in Dateien suchen unter</translation>
    </message>
    <message>
        <source>1 MB</source>
        <translation>1 MB</translation>
    </message>
    <message>
        <source>10 MB</source>
        <translation>10 MB</translation>
    </message>
    <message>
        <source>20 MB</source>
        <translation>20 MB</translation>
    </message>
    <message>
        <source>30 MB</source>
        <translation>30 MB</translation>
    </message>
    <message>
        <source>40 MB</source>
        <translation>40 MB</translation>
    </message>
    <message>
        <source>50 MB</source>
        <translation>50 MB</translation>
    </message>
    <message>
        <source>Limit to</source>
        <translation>Max.</translation>
    </message>
    <message>
        <source>hits per file</source>
        <translation>Treffer/Datei</translation>
    </message>
    <message>
        <source>Results</source>
        <translation>Ergebnisse</translation>
    </message>
    <message>
        <source>files</source>
        <translation>Dateien</translation>
    </message>
    <message>
        <source>Lines of context</source>
        <translation>Kontextzeilen</translation>
    </message>
    <message>
        <source>Lines shown before and after each hit in the preview</source>
        <translation>In der Vorschau vor und nach jedem Treffer gezeigte Zeilen</translation>
    </message>
    <message>
        <source>Editor command:</source>
        <translation>Editor-Befehl:</translation>
    </message>
    <message>
        <source>Opens a hit at a line of its preview: %f stands for the file, %l for the line. Empty: the file opens with its application.</source>
        <translation>Öffnet einen Treffer an einer Zeile seiner Vorschau: %f steht für die Datei, %l für die Zeile. Leer: Die Datei wird mit ihrer Anwendung geöffnet.</translation>
    </message>
    <message>
        <source>Skip folders named:</source>
        <translation>Ordner auslassen:</translation>
    </message>
    <message>
        <source>for example: .git;node_modules</source>
        <translation>zum Beispiel: .git;node_modules</translation>
    </message>
    <message>
        <source>Folder names separated by &quot;;&quot;. A folder whose name is one of them exactly is not searched.</source>
        <translation>Ordnernamen, getrennt durch „;“. Ein Ordner, dessen Name genau einer davon ist, wird nicht durchsucht.</translation>
    </message>
    <message>
        <source>Options</source>
        <translation>Optionen</translation>
    </message>
    <message>
        <source>Preview</source>
        <translation>Vorschau</translation>
    </message>
    <message>
        <source>Any time</source>
        <translation>Beliebig</translation>
    </message>
    <message>
        <source>Last day</source>
        <translation>1 Tag</translation>
    </message>
    <message>
        <source>Last week</source>
        <translation>1 Woche</translation>
    </message>
    <message>
        <source>Last month</source>
        <translation>1 Monat</translation>
    </message>
    <message>
        <source>Last year</source>
        <translation>1 Jahr</translation>
    </message>
    <message>
        <source>Between</source>
        <translation>Zwischen</translation>
    </message>
    <message>
        <source>List only files whose contents changed in this time</source>
        <translation>Nur Dateien auflisten, deren Inhalt sich in dieser Zeit geändert hat</translation>
    </message>
    <message>
        <source>Modified:</source>
        <translation>Geändert:</translation>
    </message>
    <message>
        <source>The first day of the range</source>
        <translation>Erster Tag des Zeitraums</translation>
    </message>
    <message>
        <source>The last day of the range</source>
        <translation>Letzter Tag des Zeitraums</translation>
    </message>
    <message>
        <source>Leave empty for no lower bound</source>
        <translation>Leer lassen für keine Untergrenze</translation>
    </message>
    <message>
        <source>Leave empty for no upper bound</source>
        <translation>Leer lassen für keine Obergrenze</translation>
    </message>
    <message>
        <source>Size at least</source>
        <translation>Größe ab</translation>
    </message>
    <message>
        <source>at most</source>
        <translation>bis</translation>
    </message>
    <message>
        <source>Include hidden files and folders</source>
        <translation>Versteckte Dateien und Ordner einbeziehen</translation>
    </message>
    <message>
        <source>Files and folders whose name starts with &quot;.&quot;</source>
        <translation>Dateien und Ordner, deren Name mit „.“ beginnt</translation>
    </message>
    <message>
        <source>The &quot;Modified&quot; range is empty: its first day, %1, is after its last, %2.</source>
        <translation>Der Zeitraum „Geändert“ ist leer: Sein erster Tag, %1, liegt nach seinem letzten, %2.</translation>
    </message>
    <message>
        <source>The &quot;Size&quot; range is empty: at least %1 is more than at most %2.</source>
        <translation>Der Bereich „Größe“ ist leer: Das Minimum, %1, ist größer als das Maximum, %2.</translation>
    </message>
    <message>
        <source>Filtered: %1</source>
        <translation>Gefiltert: %1</translation>
    </message>
    <message>
        <source>Every search leaves out what the filters on the Options page leave out.</source>
        <translation>Jede Suche lässt aus, was die Filter auf der Seite „Optionen“ auslassen.</translation>
    </message>
    <message>
        <source>The application has encountered an error and will now close. Error message - %1</source>
        <translation>Die Anwendung hat einen Fehler festgestellt und wird jetzt beendet. Fehlermeldung - %1</translation>
    </message>
    <message>
        <source>Please enter a value greater than 0</source>
        <translation>Bitte geben Sie einen Wert größer als 0 ein</translation>
    </message>
    <message>
        <source>Select Directory</source>
        <translation>Ordner wählen</translation>
    </message>
    <message>
        <source>Open at This Line</source>
        <translation>An dieser Zeile öffnen</translation>
    </message>
    <message>
        <source>Hit %1 of %2</source>
        <translation>Treffer %1 von %2</translation>
    </message>
    <message>
        <source>Recent folders</source>
        <translation>Zuletzt verwendete Ordner</translation>
    </message>
    <message>
        <source>Size</source>
        <translation>Größe</translation>
    </message>
    <message>
        <source>Modified</source>
        <translation>Geändert</translation>
    </message>
    <message>
        <source>Text files, one path per line (*.txt)</source>
        <translation>Textdateien, ein Pfad je Zeile (*.txt)</translation>
    </message>
    <message>
        <source>CSV files (*.csv)</source>
        <translation>CSV-Dateien (*.csv)</translation>
    </message>
    <message>
        <source>Save Results As</source>
        <translation>Ergebnisse speichern unter</translation>
    </message>
    <message>
        <source>results.txt</source>
        <translation>ergebnisse.txt</translation>
    </message>
    <message>
        <source>The results could not be saved to %1: %2</source>
        <translation>Die Ergebnisse konnten nicht in %1 gespeichert werden: %2</translation>
    </message>
    <message>
        <source>Please select a valid target directory</source>
        <translation>Bitte wählen Sie einen gültigen Zielordner</translation>
    </message>
    <message>
        <source>Searching, please wait</source>
        <translation>Suche läuft, bitte warten</translation>
    </message>
    <message numerus="yes">
        <source>Found %n file(s).</source>
        <translation>
            <numerusform>%n Datei gefunden.</numerusform>
            <numerusform>%n Dateien gefunden.</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>The search returned more than %n results. Only the first %n will be displayed.</source>
        <translation>
            <numerusform>Die Suche ergab mehr als %n Ergebnis. Nur das erste wird angezeigt.</numerusform>
            <numerusform>Die Suche ergab mehr als %n Ergebnisse. Nur die ersten %n werden angezeigt.</numerusform>
        </translation>
    </message>
    <message>
        <source>Use the file name/extension or text to find fields to narrow results.</source>
        <translation>Grenzen Sie die Ergebnisse mit den Feldern „Dateiname oder -endung“ und „Zu suchender Text“ ein.</translation>
    </message>
    <message numerus="yes">
        <source>%n could not be read</source>
        <translation>
            <numerusform>%n nicht lesbar</numerusform>
            <numerusform>%n nicht lesbar</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>and %n more</source>
        <translation>
            <numerusform>und %n weiterer</numerusform>
            <numerusform>und %n weitere</numerusform>
        </translation>
    </message>
    <message>
        <source>The application encountered an error during execution and will now close.</source>
        <translation>Bei der Ausführung ist ein Fehler aufgetreten; die Anwendung wird jetzt beendet.</translation>
    </message>
    <message>
        <source>Contains</source>
        <translation>Enthält</translation>
    </message>
    <message>
        <source>Wildcards (*, ?, [...])</source>
        <translation>Platzhalter (*, ?, [...])</translation>
    </message>
    <message>
        <source>Regular expression</source>
        <translation>Regulärer Ausdruck</translation>
    </message>
    <message>
        <source>Whole word</source>
        <translation>Ganzes Wort</translation>
    </message>
    <message>
        <source>The file name is not a valid wildcard pattern</source>
        <translation>Der Dateiname ist kein gültiges Platzhaltermuster</translation>
    </message>
    <message>
        <source>The file name is not a valid regular expression</source>
        <translation>Der Dateiname ist kein gültiger regulärer Ausdruck</translation>
    </message>
    <message>
        <source>The text to find is not a valid regular expression</source>
        <translation>Der zu suchende Text ist kein gültiger regulärer Ausdruck</translation>
    </message>
    <message>
        <source>The text to find is not a valid word</source>
        <translation>Der zu suchende Text ist kein gültiges Wort</translation>
    </message>
    <message>
        <source>Found 0 file(s). * and ? match only themselves here: choose Wildcards in the name field&apos;s menu to use them as wildcards.</source>
        <translation>0 Dateien gefunden. * und ? gelten hier wörtlich: Wählen Sie „Platzhalter“ im Menü des Namensfelds.</translation>
    </message>
    <message>
        <source>Use the desktop&apos;s style</source>
        <translation>Stil der Arbeitsumgebung verwenden</translation>
    </message>
    <message>
        <source>Content Index…</source>
        <translation>Inhaltsindex…</translation>
    </message>
    <message numerus="yes">
        <source>%n passed over unread through the index.</source>
        <translation>
            <numerusform>%n Datei über den Index ungelesen übersprungen.</numerusform>
            <numerusform>%n Dateien über den Index ungelesen übersprungen.</numerusform>
        </translation>
    </message>
    <message>
        <source>The index was not used: %1</source>
        <translation>Der Index wurde nicht verwendet: %1</translation>
    </message>
    <message numerus="yes">
        <source>The results returned more than %n text hits. Only the first %n will be displayed.</source>
        <translation>
            <numerusform>Mehr als %n Textfundstelle gefunden. Nur die erste wird angezeigt.</numerusform>
            <numerusform>Mehr als %n Textfundstellen gefunden. Nur die ersten %n werden angezeigt.</numerusform>
        </translation>
    </message>
    <message>
        <source>The index: %1</source>
        <translation>Der Index: %1</translation>
    </message>
    <message>
        <source>Next Hit</source>
        <translation>Nächster Treffer</translation>
    </message>
    <message>
        <source>Previous Hit</source>
        <translation>Vorheriger Treffer</translation>
    </message>
    <message>
        <source>Columns</source>
        <translation>Spalten</translation>
    </message>
    <message numerus="yes">
        <source>%n found</source>
        <translation>
            <numerusform>%n gefunden</numerusform>
            <numerusform>%n gefunden</numerusform>
        </translation>
    </message>
    <message>
        <source>Searching in %1</source>
        <translation>Suche in %1</translation>
    </message>
    <message>
        <source>Stopped before the end</source>
        <translation>Vor dem Ende abgebrochen</translation>
    </message>
    <message>
        <source>The search was stopped: files it had not reached yet are not listed.</source>
        <translation>Die Suche wurde abgebrochen: Dateien, die sie noch nicht erreicht hatte, sind nicht aufgeführt.</translation>
    </message>
    <message>
        <source>Found 0 file(s). Without * or ? a wildcard pattern matches only the whole name: write *%1* to find names that contain it.</source>
        <translation>0 Dateien gefunden. Ohne * oder ? passt ein Platzhaltermuster nur auf den ganzen Namen: Schreiben Sie *%1*, um Namen zu finden, die es enthalten.</translation>
    </message>
    <message>
        <source>e.g. kate -l %l %f</source>
        <translation>z. B. kate -l %l %f</translation>
    </message>
    <message numerus="yes">
        <source>The index is full: %n not kept.</source>
        <translation>
            <numerusform>Der Index ist voll: %n Datei nicht aufgenommen.</numerusform>
            <numerusform>Der Index ist voll: %n Dateien nicht aufgenommen.</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>The index&apos;s size budget has no room for the records of %n file(s), so every search reads them. A larger budget (Info &gt; Content Index…) keeps them.</source>
        <translation>
            <numerusform>Das Größenbudget des Index hat keinen Platz für %n Datei, daher liest jede Suche sie. Ein größeres Budget (Info &gt; Inhaltsindex…) nimmt sie auf.</numerusform>
            <numerusform>Das Größenbudget des Index hat keinen Platz für %n Dateien, daher liest jede Suche sie. Ein größeres Budget (Info &gt; Inhaltsindex…) nimmt sie auf.</numerusform>
        </translation>
    </message>
    <message>
        <source>Search as &amp;you type</source>
        <translation>Beim &amp;Tippen suchen</translation>
    </message>
    <message>
        <source>Searches a moment after you stop typing in the name or text field, choose a mode or click a box</source>
        <translation>Sucht einen Moment, nachdem Sie im Namens- oder Textfeld aufhören zu tippen, einen Modus wählen oder ein Kästchen anklicken</translation>
    </message>
    <message>
        <source>All of these words</source>
        <translation>Alle diese Wörter</translation>
    </message>
    <message>
        <source>Add a Folder...</source>
        <translation>Ordner hinzufügen...</translation>
    </message>
</context>
<context>
    <name>TPatternModeButton</name>
    <message>
        <source>Matches as: %1</source>
        <translation>Suchart: %1</translation>
    </message>
    <message>
        <source>Matches as: %1. Click or press Alt+Down to choose.</source>
        <translation>Suchart: %1. Zum Wählen klicken oder Alt+Nach-unten drücken.</translation>
    </message>
</context>
<context>
    <name>TPreviewDrawer</name>
    <message>
        <source>Line %1:</source>
        <translation>Zeile %1:</translation>
    </message>
    <message numerus="yes">
        <source>%n line(s) found containing: %1</source>
        <translation>
            <numerusform>%n Zeile gefunden mit: %1</numerusform>
            <numerusform>%n Zeilen gefunden mit: %1</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>TResultsModel</name>
    <message numerus="yes">
        <source>%L1 bytes</source>
        <translation>
            <numerusform>%L1 Byte</numerusform>
            <numerusform>%L1 Bytes</numerusform>
        </translation>
    </message>
    <message>
        <source>File Name</source>
        <translation>Dateiname</translation>
    </message>
    <message>
        <source>Directory</source>
        <translation>Ordner</translation>
    </message>
    <message>
        <source>Size</source>
        <translation>Größe</translation>
    </message>
    <message>
        <source>Modified</source>
        <translation>Geändert</translation>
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
Copyright © Tarnwick Technologies. Alle Rechte vorbehalten.

Quindle ist kostenlos. Sie dürfen es kopieren und an andere weitergeben, sofern es vollständig und unverändert zusammen mit diesem Hinweis weitergegeben und nichts dafür verlangt wird. Ohne die schriftliche Zustimmung von Tarnwick Technologies darf es weder verkauft noch vermietet noch mit einem anderen Produkt gebündelt werden.

DIESE SOFTWARE WIRD „WIE BESEHEN“ OHNE JEGLICHE AUSDRÜCKLICHE ODER STILLSCHWEIGENDE GEWÄHRLEISTUNG BEREITGESTELLT, EINSCHLIESSLICH, ABER NICHT BESCHRÄNKT AUF DIE GEWÄHRLEISTUNG DER MARKTGÄNGIGKEIT UND DER EIGNUNG FÜR EINEN BESTIMMTEN ZWECK. IN KEINEM FALL HAFTET TARNWICK TECHNOLOGIES FÜR ANSPRÜCHE, SCHÄDEN ODER SONSTIGE HAFTUNG, DIE AUS DER NUTZUNG ODER DER UNMÖGLICHKEIT DER NUTZUNG DIESER SOFTWARE ENTSTEHEN.</translation>
    </message>
    <message>
        <source>About </source>
        <translation>Über </translation>
    </message>
    <message>
        <source>Version:</source>
        <translation>Version:</translation>
    </message>
    <message>
        <source>Build Date:</source>
        <translation>Erstellt am:</translation>
    </message>
    <message>
        <source>Tarnwick Website</source>
        <translation>Tarnwick-Website</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Schließen</translation>
    </message>
    <message>
        <source>Copyright © %1</source>
        <translation>Copyright © %1</translation>
    </message>
    <message>
        <source>No context-sensitive help installed</source>
        <translation>Keine kontextbezogene Hilfe installiert</translation>
    </message>
</context>
</TS>
