<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="es">
<context>
    <name>EditorCommand</name>
    <message>
        <source>The editor command has a quote that is not closed.</source>
        <translation>El comando del editor tiene unas comillas sin cerrar.</translation>
    </message>
    <message>
        <source>The editor command needs %f where the file&apos;s name goes, for example: kate --line %l %f</source>
        <translation>El comando del editor necesita %f en el lugar del nombre del archivo, por ejemplo: kate --line %l %f</translation>
    </message>
    <message>
        <source>The editor %1 is not a program.</source>
        <translation>El editor %1 no es un programa.</translation>
    </message>
    <message>
        <source>The editor %1 cannot be found.</source>
        <translation>No se encuentra el editor %1.</translation>
    </message>
    <message>
        <source>The editor command is empty.</source>
        <translation>El comando del editor está vacío.</translation>
    </message>
    <message>
        <source>Cannot start the editor %1. %2</source>
        <translation>No se puede iniciar el editor %1. %2</translation>
    </message>
</context>
<context>
    <name>OpenWithDialog</name>
    <message>
        <source>Open With</source>
        <translation>Abrir con</translation>
    </message>
    <message>
        <source>Choose an application to open “%1”:</source>
        <translation>Elija una aplicación para abrir «%1»:</translation>
    </message>
    <message>
        <source>Recommended Applications</source>
        <translation>Aplicaciones recomendadas</translation>
    </message>
    <message>
        <source>Other Applications</source>
        <translation>Otras aplicaciones</translation>
    </message>
</context>
<context>
    <name>PatternError</name>
    <message>
        <source>\ at end of pattern</source>
        <translation>\ al final del patrón</translation>
    </message>
    <message>
        <source>numbers out of order in {} quantifier</source>
        <translation>números en orden incorrecto en el cuantificador {}</translation>
    </message>
    <message>
        <source>missing terminating ] for character class</source>
        <translation>falta el ] que cierra la clase de caracteres</translation>
    </message>
    <message>
        <source>range out of order in character class</source>
        <translation>rango en orden incorrecto en la clase de caracteres</translation>
    </message>
    <message>
        <source>quantifier does not follow a repeatable item</source>
        <translation>el cuantificador no sigue a un elemento repetible</translation>
    </message>
    <message>
        <source>missing closing parenthesis</source>
        <translation>falta un paréntesis de cierre</translation>
    </message>
    <message>
        <source>unmatched closing parenthesis</source>
        <translation>paréntesis de cierre sin apertura</translation>
    </message>
    <message>
        <source>%1: %2 at character %3.</source>
        <translation>%1: %2 en el carácter %3.</translation>
    </message>
    <message>
        <source>%1: %2 at character %3.</source>
        <comment>%2 is the pattern library&apos;s own message, in English</comment>
        <translation>%1 en el carácter %3. Mensaje de PCRE2 (en inglés): %2</translation>
    </message>
</context>
<context>
    <name>PropertiesDialog</name>
    <message>
        <source>%1 Properties</source>
        <translation>Propiedades de %1</translation>
    </message>
    <message>
        <source>Name:</source>
        <translation>Nombre:</translation>
    </message>
    <message>
        <source>Folder:</source>
        <translation>Carpeta:</translation>
    </message>
    <message>
        <source>Type:</source>
        <translation>Tipo:</translation>
    </message>
    <message>
        <source>Size:</source>
        <translation>Tamaño:</translation>
    </message>
    <message>
        <source>Modified:</source>
        <translation>Modificado:</translation>
    </message>
    <message>
        <source>Accessed:</source>
        <translation>Último acceso:</translation>
    </message>
    <message>
        <source>Changed:</source>
        <translation>Estado cambiado:</translation>
    </message>
    <message>
        <source>Permissions:</source>
        <translation>Permisos:</translation>
    </message>
    <message>
        <source>Owner:</source>
        <translation>Propietario:</translation>
    </message>
    <message>
        <source>Group:</source>
        <translation>Grupo:</translation>
    </message>
</context>
<context>
    <name>QLineEdit</name>
    <message>
        <source>&amp;Paste</source>
        <translation>&amp;Pegar</translation>
    </message>
</context>
<context>
    <name>QObject</name>
    <message numerus="yes">
        <source>%1 bytes</source>
        <translation>
            <numerusform>%1 byte</numerusform>
            <numerusform>%1 bytes</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%1 bytes (%2)</source>
        <translation>
            <numerusform>%1 byte (%2)</numerusform>
            <numerusform>%1 bytes (%2)</numerusform>
        </translation>
    </message>
    <message>
        <source>&quot;%1&quot; could not be opened.
%2</source>
        <translation>No se pudo abrir «%1».
%2</translation>
    </message>
    <message>
        <source>No application is installed that can open files of this type.</source>
        <translation>No hay ninguna aplicación instalada que pueda abrir archivos de este tipo.</translation>
    </message>
    <message>
        <source>Style &apos;%1&apos; not found</source>
        <translation>No se encontró el estilo «%1»</translation>
    </message>
</context>
<context>
    <name>TFilterChoices</name>
    <message>
        <source>bytes</source>
        <translation>bytes</translation>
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
        <translation>modificados en el último día</translation>
    </message>
    <message>
        <source>modified within the last week</source>
        <translation>modificados en la última semana</translation>
    </message>
    <message>
        <source>modified within the last month</source>
        <translation>modificados en el último mes</translation>
    </message>
    <message>
        <source>modified within the last year</source>
        <translation>modificados en el último año</translation>
    </message>
    <message>
        <source>modified from %1 to %2</source>
        <translation>modificados del %1 al %2</translation>
    </message>
    <message>
        <source>at least %1</source>
        <translation>al menos %1</translation>
    </message>
    <message>
        <source>at most %1</source>
        <translation>como máximo %1</translation>
    </message>
    <message>
        <source>no hidden files or folders</source>
        <translation>sin archivos ni carpetas ocultos</translation>
    </message>
    <message>
        <source>1 kB = 1024 bytes, 1 MB = 1024 kB, 1 GB = 1024 MB</source>
        <translation>1 kB = 1024 bytes, 1 MB = 1024 kB, 1 GB = 1024 MB</translation>
    </message>
</context>
<context>
    <name>TIndexDialog</name>
    <message>
        <source>Content Index</source>
        <translation>Índice de contenido</translation>
    </message>
    <message>
        <source>Keep an index of searched folders (faster repeat searches)</source>
        <translation>Mantener un índice de las carpetas buscadas (búsquedas repetidas más rápidas)</translation>
    </message>
    <message>
        <source> MiB</source>
        <translation> MiB</translation>
    </message>
    <message>
        <source>Room for the indexes of all folders together; the least recently searched go first</source>
        <translation>Espacio para los índices de todas las carpetas juntas; las buscadas hace más tiempo se eliminan primero</translation>
    </message>
    <message>
        <source>Delete the Index</source>
        <translation>Eliminar el índice</translation>
    </message>
    <message>
        <source>Size budget:</source>
        <translation>Tamaño máximo:</translation>
    </message>
    <message>
        <source>The index has been deleted.</source>
        <translation>Se ha eliminado el índice.</translation>
    </message>
    <message>
        <source>The index in %1 could not be deleted: %2</source>
        <translation>No se pudo eliminar el índice en %1: %2</translation>
    </message>
    <message>
        <source>There was no index to delete.</source>
        <translation>No había ningún índice que eliminar.</translation>
    </message>
</context>
<context>
    <name>TMain</name>
    <message>
        <source>File name or extension:</source>
        <translation>Nombre o extensión:</translation>
    </message>
    <message>
        <source>Search</source>
        <translation>Buscar</translation>
    </message>
    <message>
        <source>Stop</source>
        <translation>Detener</translation>
    </message>
    <message>
        <source>Clear</source>
        <translation>Limpiar</translation>
    </message>
    <message>
        <source>Select Target Directory...</source>
        <translation>Elegir carpeta...</translation>
    </message>
    <message>
        <source>Apply</source>
        <translation>Aplicar</translation>
    </message>
    <message>
        <source>Open</source>
        <translation>Abrir</translation>
    </message>
    <message>
        <source>Open With…</source>
        <translation>Abrir con…</translation>
    </message>
    <message>
        <source>Properties</source>
        <translation>Propiedades</translation>
    </message>
    <message>
        <source>Open file location</source>
        <translation>Abrir ubicación</translation>
    </message>
    <message>
        <source>Copy text to Clipboard</source>
        <translation>Copiar texto</translation>
    </message>
    <message>
        <source>Copy results to Clipboard</source>
        <translation>Copiar los resultados al portapapeles</translation>
    </message>
    <message>
        <source>About Quindle</source>
        <translation>Acerca de Quindle</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Cerrar</translation>
    </message>
    <message>
        <source>Save Results As…</source>
        <translation>Guardar resultados como…</translation>
    </message>
    <message>
        <source>&amp;File</source>
        <translation>&amp;Archivo</translation>
    </message>
    <message>
        <source>Copy preview text to Clipboard</source>
        <translation>Copiar el texto de la vista previa al portapapeles</translation>
    </message>
    <message>
        <source>&amp;Info</source>
        <translation>&amp;Información</translation>
    </message>
    <message>
        <source>Text to find:</source>
        <translation>Texto a buscar:</translation>
    </message>
    <message>
        <source>Case Sensitive</source>
        <translation>Distinguir mayúsculas</translation>
    </message>
    <message>
        <source>Target directory:</source>
        <translation>Carpeta de destino:</translation>
    </message>
    <message>
        <source>Include subfolders</source>
        <translation>Incluir subcarpetas</translation>
    </message>
    <message>
        <source>Text to find</source>
        <translation>Texto a buscar</translation>
    </message>
    <message>
        <source>Only search for text in files less than</source>
        <translation>Texto en archivos de menos de</translation>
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
        <translation>Máx.</translation>
    </message>
    <message>
        <source>hits per file</source>
        <translation>por archivo</translation>
    </message>
    <message>
        <source>Results</source>
        <translation>Resultados</translation>
    </message>
    <message>
        <source>files</source>
        <translation>archivos</translation>
    </message>
    <message>
        <source>Lines of context</source>
        <translation>Líneas alrededor</translation>
    </message>
    <message>
        <source>Lines shown before and after each hit in the preview</source>
        <translation>Líneas mostradas antes y después de cada coincidencia en la vista previa</translation>
    </message>
    <message>
        <source>Editor command:</source>
        <translation>Comando del editor:</translation>
    </message>
    <message>
        <source>Opens a hit at a line of its preview: %f stands for the file, %l for the line. Empty: the file opens with its application.</source>
        <translation>Abre un resultado en una línea de su vista previa: %f representa el archivo y %l la línea. Vacío: el archivo se abre con su aplicación.</translation>
    </message>
    <message>
        <source>Skip folders named:</source>
        <translation>Omitir carpetas:</translation>
    </message>
    <message>
        <source>for example: .git;node_modules</source>
        <translation>por ejemplo: .git;node_modules</translation>
    </message>
    <message>
        <source>Folder names separated by &quot;;&quot;. A folder whose name is one of them exactly is not searched.</source>
        <translation>Nombres de carpetas separados por «;». No se busca en una carpeta cuyo nombre sea exactamente uno de ellos.</translation>
    </message>
    <message>
        <source>Options</source>
        <translation>Opciones</translation>
    </message>
    <message>
        <source>Preview</source>
        <translation>Vista previa</translation>
    </message>
    <message>
        <source>Any time</source>
        <translation>Cualquiera</translation>
    </message>
    <message>
        <source>Last day</source>
        <translation>1 día</translation>
    </message>
    <message>
        <source>Last week</source>
        <translation>1 semana</translation>
    </message>
    <message>
        <source>Last month</source>
        <translation>1 mes</translation>
    </message>
    <message>
        <source>Last year</source>
        <translation>1 año</translation>
    </message>
    <message>
        <source>Between</source>
        <translation>Entre</translation>
    </message>
    <message>
        <source>List only files whose contents changed in this time</source>
        <translation>Listar solo los archivos cuyo contenido cambió en este periodo</translation>
    </message>
    <message>
        <source>Modified:</source>
        <translation>Modificado:</translation>
    </message>
    <message>
        <source>The first day of the range</source>
        <translation>Primer día del periodo</translation>
    </message>
    <message>
        <source>The last day of the range</source>
        <translation>Último día del periodo</translation>
    </message>
    <message>
        <source>Leave empty for no lower bound</source>
        <translation>Dejar vacío para no poner mínimo</translation>
    </message>
    <message>
        <source>Leave empty for no upper bound</source>
        <translation>Dejar vacío para no poner máximo</translation>
    </message>
    <message>
        <source>Size at least</source>
        <translation>Tamaño de</translation>
    </message>
    <message>
        <source>at most</source>
        <translation>a</translation>
    </message>
    <message>
        <source>Include hidden files and folders</source>
        <translation>Incluir archivos y carpetas ocultos</translation>
    </message>
    <message>
        <source>Files and folders whose name starts with &quot;.&quot;</source>
        <translation>Archivos y carpetas cuyo nombre empieza por «.»</translation>
    </message>
    <message>
        <source>The &quot;Modified&quot; range is empty: its first day, %1, is after its last, %2.</source>
        <translation>El periodo «Modificado» está vacío: su primer día, %1, es posterior al último, %2.</translation>
    </message>
    <message>
        <source>The &quot;Size&quot; range is empty: at least %1 is more than at most %2.</source>
        <translation>El intervalo «Tamaño» está vacío: el mínimo, %1, es mayor que el máximo, %2.</translation>
    </message>
    <message>
        <source>Filtered: %1</source>
        <translation>Filtrado: %1</translation>
    </message>
    <message>
        <source>Every search leaves out what the filters on the Options page leave out.</source>
        <translation>Cada búsqueda omite lo que omiten los filtros de la página Opciones.</translation>
    </message>
    <message>
        <source>The application has encountered an error and will now close. Error message - %1</source>
        <translation>La aplicación ha encontrado un error y se cerrará ahora. Mensaje de error - %1</translation>
    </message>
    <message>
        <source>Please enter a value greater than 0</source>
        <translation>Introduzca un valor mayor que 0</translation>
    </message>
    <message>
        <source>Select Directory</source>
        <translation>Seleccionar carpeta</translation>
    </message>
    <message>
        <source>Open at This Line</source>
        <translation>Abrir en esta línea</translation>
    </message>
    <message>
        <source>Hit %1 of %2</source>
        <translation>Coincidencia %1 de %2</translation>
    </message>
    <message>
        <source>Recent folders</source>
        <translation>Carpetas recientes</translation>
    </message>
    <message>
        <source>Size</source>
        <translation>Tamaño</translation>
    </message>
    <message>
        <source>Modified</source>
        <translation>Modificado</translation>
    </message>
    <message>
        <source>Text files, one path per line (*.txt)</source>
        <translation>Archivos de texto, una ruta por línea (*.txt)</translation>
    </message>
    <message>
        <source>CSV files (*.csv)</source>
        <translation>Archivos CSV (*.csv)</translation>
    </message>
    <message>
        <source>Save Results As</source>
        <translation>Guardar resultados como</translation>
    </message>
    <message>
        <source>results.txt</source>
        <translation>resultados.txt</translation>
    </message>
    <message>
        <source>The results could not be saved to %1: %2</source>
        <translation>No se pudieron guardar los resultados en %1: %2</translation>
    </message>
    <message>
        <source>Please select a valid target directory</source>
        <translation>Seleccione una carpeta de destino válida</translation>
    </message>
    <message>
        <source>Searching, please wait</source>
        <translation>Buscando, espere por favor</translation>
    </message>
    <message numerus="yes">
        <source>Found %n file(s).</source>
        <translation>
            <numerusform>Se encontró %n archivo.</numerusform>
            <numerusform>Se encontraron %n archivos.</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>The search returned more than %n results. Only the first %n will be displayed.</source>
        <translation>
            <numerusform>La búsqueda devolvió más de %n resultado. Solo se mostrará el primero.</numerusform>
            <numerusform>La búsqueda devolvió más de %n resultados. Solo se mostrarán los %n primeros.</numerusform>
        </translation>
    </message>
    <message>
        <source>Use the file name/extension or text to find fields to narrow results.</source>
        <translation>Use los campos de nombre o extensión y de texto a buscar para acotar los resultados.</translation>
    </message>
    <message numerus="yes">
        <source>%n could not be read</source>
        <translation>
            <numerusform>%n no se pudo leer</numerusform>
            <numerusform>%n no se pudieron leer</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>and %n more</source>
        <translation>
            <numerusform>y %n más</numerusform>
            <numerusform>y %n más</numerusform>
        </translation>
    </message>
    <message>
        <source>The application encountered an error during execution and will now close.</source>
        <translation>La aplicación encontró un error durante la ejecución y se cerrará ahora.</translation>
    </message>
    <message>
        <source>Contains</source>
        <translation>Contiene</translation>
    </message>
    <message>
        <source>Wildcards (*, ?, [...])</source>
        <translation>Comodines (*, ?, [...])</translation>
    </message>
    <message>
        <source>Regular expression</source>
        <translation>Expresión regular</translation>
    </message>
    <message>
        <source>Whole word</source>
        <translation>Palabra completa</translation>
    </message>
    <message>
        <source>The file name is not a valid wildcard pattern</source>
        <translation>El nombre de archivo no es un patrón de comodines válido</translation>
    </message>
    <message>
        <source>The file name is not a valid regular expression</source>
        <translation>El nombre de archivo no es una expresión regular válida</translation>
    </message>
    <message>
        <source>The text to find is not a valid regular expression</source>
        <translation>El texto a buscar no es una expresión regular válida</translation>
    </message>
    <message>
        <source>The text to find is not a valid word</source>
        <translation>El texto a buscar no es una palabra válida</translation>
    </message>
    <message>
        <source>Found 0 file(s). * and ? match only themselves here: choose Wildcards in the name field&apos;s menu to use them as wildcards.</source>
        <translation>Se encontraron 0 archivos. * y ? se toman aquí tal cual: elija «Comodines» en el menú del campo de nombre.</translation>
    </message>
    <message>
        <source>Use the desktop&apos;s style</source>
        <translation>Usar el estilo del escritorio</translation>
    </message>
    <message>
        <source>Content Index…</source>
        <translation>Índice de contenido…</translation>
    </message>
    <message numerus="yes">
        <source>%n passed over unread through the index.</source>
        <translation>
            <numerusform>%n archivo omitido sin leer gracias al índice.</numerusform>
            <numerusform>%n archivos omitidos sin leer gracias al índice.</numerusform>
        </translation>
    </message>
    <message>
        <source>The index was not used: %1</source>
        <translation>No se usó el índice: %1</translation>
    </message>
    <message numerus="yes">
        <source>The results returned more than %n text hits. Only the first %n will be displayed.</source>
        <translation>
            <numerusform>Se encontró más de %n coincidencia del texto. Solo se mostrará la primera.</numerusform>
            <numerusform>Se encontraron más de %n coincidencias del texto. Solo se mostrarán las %n primeras.</numerusform>
        </translation>
    </message>
    <message>
        <source>The index: %1</source>
        <translation>El índice: %1</translation>
    </message>
    <message>
        <source>Next Hit</source>
        <translation>Coincidencia siguiente</translation>
    </message>
    <message>
        <source>Previous Hit</source>
        <translation>Coincidencia anterior</translation>
    </message>
    <message>
        <source>Columns</source>
        <translation>Columnas</translation>
    </message>
    <message numerus="yes">
        <source>%n found</source>
        <translation>
            <numerusform>%n encontrado</numerusform>
            <numerusform>%n encontrados</numerusform>
        </translation>
    </message>
    <message>
        <source>Searching in %1</source>
        <translation>Buscando en %1</translation>
    </message>
    <message>
        <source>Stopped before the end</source>
        <translation>Detenida antes del final</translation>
    </message>
    <message>
        <source>The search was stopped: files it had not reached yet are not listed.</source>
        <translation>La búsqueda se detuvo: no se muestran los archivos a los que aún no había llegado.</translation>
    </message>
    <message>
        <source>Found 0 file(s). Without * or ? a wildcard pattern matches only the whole name: write *%1* to find names that contain it.</source>
        <translation>Se encontraron 0 archivos. Sin * ni ?, un patrón con comodines solo coincide con el nombre completo: escriba *%1* para buscar los nombres que lo contienen.</translation>
    </message>
    <message>
        <source>e.g. kate -l %l %f</source>
        <translation>p. ej. kate -l %l %f</translation>
    </message>
    <message numerus="yes">
        <source>The index is full: %n not kept.</source>
        <translation>
            <numerusform>El índice está lleno: %n archivo no guardado.</numerusform>
            <numerusform>El índice está lleno: %n archivos no guardados.</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>The index&apos;s size budget has no room for the records of %n file(s), so every search reads them. A larger budget (Info &gt; Content Index…) keeps them.</source>
        <translation>
            <numerusform>El tamaño máximo del índice no deja sitio para %n archivo, así que cada búsqueda lo lee. Un tamaño mayor (Información &gt; Índice de contenido…) lo guarda.</numerusform>
            <numerusform>El tamaño máximo del índice no deja sitio para %n archivos, así que cada búsqueda los lee. Un tamaño mayor (Información &gt; Índice de contenido…) los guarda.</numerusform>
        </translation>
    </message>
    <message>
        <source>Search as &amp;you type</source>
        <translation>Buscar mientras &amp;escribe</translation>
    </message>
    <message>
        <source>Searches a moment after you stop typing in the name or text field, choose a mode or click a box</source>
        <translation>Busca un momento después de que deje de escribir en el campo del nombre o del texto, elija un modo o pulse una casilla</translation>
    </message>
    <message>
        <source>All of these words</source>
        <translation>Todas estas palabras</translation>
    </message>
    <message>
        <source>Add a Folder...</source>
        <translation>Añadir una carpeta...</translation>
    </message>
</context>
<context>
    <name>TPatternModeButton</name>
    <message>
        <source>Matches as: %1</source>
        <translation>Modo de coincidencia: %1</translation>
    </message>
    <message>
        <source>Matches as: %1. Click or press Alt+Down to choose.</source>
        <translation>Modo de coincidencia: %1. Haga clic o pulse Alt+Abajo para elegir.</translation>
    </message>
</context>
<context>
    <name>TPreviewDrawer</name>
    <message>
        <source>Line %1:</source>
        <translation>Línea %1:</translation>
    </message>
    <message numerus="yes">
        <source>%n line(s) found containing: %1</source>
        <translation>
            <numerusform>%n línea encontrada que contiene: %1</numerusform>
            <numerusform>%n líneas encontradas que contienen: %1</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>TResultsModel</name>
    <message numerus="yes">
        <source>%L1 bytes</source>
        <translation>
            <numerusform>%L1 byte</numerusform>
            <numerusform>%L1 bytes</numerusform>
        </translation>
    </message>
    <message>
        <source>File Name</source>
        <translation>Nombre de archivo</translation>
    </message>
    <message>
        <source>Directory</source>
        <translation>Carpeta</translation>
    </message>
    <message>
        <source>Size</source>
        <translation>Tamaño</translation>
    </message>
    <message>
        <source>Modified</source>
        <translation>Modificado</translation>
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
Copyright © Tarnwick Technologies. Todos los derechos reservados.

Quindle es gratuito. Puede copiarlo y entregarlo a otras personas, siempre que se entregue completo y sin cambios, junto con este aviso, y que no se cobre nada por ello. No puede venderse, alquilarse ni distribuirse junto con otro producto sin el consentimiento por escrito de Tarnwick Technologies.

ESTE SOFTWARE SE PROPORCIONA «TAL CUAL», SIN GARANTÍA DE NINGÚN TIPO, EXPRESA O IMPLÍCITA, INCLUIDAS, ENTRE OTRAS, LAS GARANTÍAS DE COMERCIABILIDAD E IDONEIDAD PARA UN FIN DETERMINADO. EN NINGÚN CASO TARNWICK TECHNOLOGIES SERÁ RESPONSABLE DE NINGUNA RECLAMACIÓN, DAÑO U OTRA RESPONSABILIDAD DERIVADA DEL USO O DE LA IMPOSIBILIDAD DE USO DE ESTE SOFTWARE.</translation>
    </message>
    <message>
        <source>About </source>
        <translation>Acerca de </translation>
    </message>
    <message>
        <source>Version:</source>
        <translation>Versión:</translation>
    </message>
    <message>
        <source>Build Date:</source>
        <translation>Compilado el:</translation>
    </message>
    <message>
        <source>Tarnwick Website</source>
        <translation>Sitio web de Tarnwick</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Cerrar</translation>
    </message>
    <message>
        <source>Copyright © %1</source>
        <translation>Copyright © %1</translation>
    </message>
    <message>
        <source>No context-sensitive help installed</source>
        <translation>No hay ayuda contextual instalada</translation>
    </message>
</context>
</TS>
