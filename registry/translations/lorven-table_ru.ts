<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ru_RU">
<context>
    <name>ToolText</name>
    <message>
        <source>%1: another program holds a lock on the table; try again when it is done</source>
        <translation>%1: таблицу заблокировала другая программа; повторите, когда она закончит работу</translation>
    </message>
    <message>
        <source>cannot make the folder %1</source>
        <translation>не удалось создать папку %1</translation>
    </message>
    <message>
        <source>cannot write %1: %2</source>
        <translation>не удалось записать %1: %2</translation>
    </message>
    <message>
        <source>cannot back up %1</source>
        <translation>не удалось сделать резервную копию %1</translation>
    </message>
    <message>
        <source>cannot back up %1: the table file is damaged (%2)</source>
        <translation>не удалось сделать резервную копию %1: файл таблицы повреждён (%2)</translation>
    </message>
    <message>
        <source>cannot name the backup %1</source>
        <translation>не удалось дать резервной копии имя %1</translation>
    </message>
    <message>
        <source>cannot restore %1 onto itself</source>
        <translation>нельзя восстановить %1 из него самого</translation>
    </message>
    <message>
        <source>cannot restore from %1: it is no sound table file (%2)</source>
        <translation>не удалось восстановить из %1: это неисправный файл таблицы (%2)</translation>
    </message>
    <message>
        <source>cannot restore %1: it is not a regular file</source>
        <translation>не удалось восстановить %1: это не обычный файл</translation>
    </message>
    <message>
        <source>cannot restore %1: another program holds the table (%2); nothing was changed</source>
        <translation>не удалось восстановить %1: таблицу держит другая программа (%2); ничего не изменено</translation>
    </message>
    <message>
        <source>cannot restore %1: it cannot be written</source>
        <translation>не удалось восстановить %1: в него нельзя записать</translation>
    </message>
    <message>
        <source>cannot create %1: %2</source>
        <translation>не удалось создать %1: %2</translation>
    </message>
    <message>
        <source>cannot restore %1</source>
        <translation>не удалось восстановить %1</translation>
    </message>
    <message>
        <source>cannot try the file as the program opens it: %1</source>
        <translation>не удалось проверить файл так, как его открывает программа: %1</translation>
    </message>
    <message>
        <source>Exception: %1</source>
        <translation>Исключение: %1</translation>
    </message>
    <message>
        <source>Lorven would not open it: %1</source>
        <translation>Lorven не откроет этот файл: %1</translation>
    </message>
    <message>
        <source>%1 has a line break without CR (bare LF)</source>
        <translation>в поле %1 есть перевод строки без CR (одиночный LF)</translation>
    </message>
    <message>
        <source>%1 has a line break without LF (bare CR)</source>
        <translation>в поле %1 есть перевод строки без LF (одиночный CR)</translation>
    </message>
    <message>
        <source>%1 is longer than %2 characters</source>
        <translation>поле %1 длиннее %2 символов</translation>
    </message>
    <message>
        <source>integrity check: %1</source>
        <translation>проверка целостности: %1</translation>
    </message>
    <message>
        <source>no organization table: the file has no table named &quot;table&quot;</source>
        <translation>нет таблицы организаций: в файле нет таблицы с именем &quot;table&quot;</translation>
    </message>
    <message>
        <source>&quot;table&quot; is a %1, not a table</source>
        <translation>&quot;table&quot; — это %1, а не таблица</translation>
    </message>
    <message>
        <source>column %1 is missing (Lorven wants %2)</source>
        <translation>нет столбца %1 (Lorven ожидает %2)</translation>
    </message>
    <message>
        <source>column %1 is declared %2 (Lorven wants %3)</source>
        <translation>у столбца %1 тип %2 (Lorven ожидает %3)</translation>
    </message>
    <message>
        <source>without a type</source>
        <translation>не указан</translation>
    </message>
    <message>
        <source>not a readable table file: %1</source>
        <translation>файл таблицы не читается: %1</translation>
    </message>
    <message>
        <source>cannot read the file: %1</source>
        <translation>не удалось прочитать файл: %1</translation>
    </message>
    <message>
        <source>the quoted field that begins here is never closed</source>
        <translation>поле в кавычках, которое начинается здесь, не закрыто</translation>
    </message>
    <message>
        <source>text follows the closing quote of a field</source>
        <translation>после закрывающей кавычки поля идёт текст</translation>
    </message>
    <message>
        <source>its %1 holds %2, which windows-1251 cannot hold</source>
        <translation>в поле %1 есть символ %2, которого нет в windows-1251</translation>
    </message>
    <message>
        <source>column %1 &quot;%2&quot; names no field (%3); it is ignored</source>
        <translation>столбец %1 «%2» не соответствует ни одному из полей (%3); он пропущен</translation>
    </message>
    <message>
        <source>columns %1 and %2 both name %3</source>
        <translation>столбцы %1 и %2 оба относятся к полю %3</translation>
    </message>
    <message>
        <source>the header names none of the fields %1</source>
        <translation>в заголовке не названо ни одно из полей %1</translation>
    </message>
    <message>
        <source>byte 0x%1 at offset %2 is not UTF-8, though the rest of the file is; save it again as UTF-8 or as windows-1251</source>
        <translation>байт 0x%1 по смещению %2 не подходит для UTF-8, хотя весь остальной файл в UTF-8; сохраните файл заново в UTF-8 или в windows-1251</translation>
    </message>
    <message>
        <source>cannot read %1: %2</source>
        <translation>не удалось прочитать %1: %2</translation>
    </message>
    <message>
        <source>%1 field(s) where the header has %2</source>
        <translation>полей в строке: %1, а в заголовке: %2</translation>
    </message>
    <message>
        <source>%1 has %2 characters; the table holds at most %3</source>
        <translation>в поле %1 символов: %2, а таблица вмещает не больше %3</translation>
    </message>
    <message>
        <source>cannot export %1 in windows-1251: record %2 &quot;%3&quot;: %4. Export it in UTF-8.</source>
        <translation>не удалось выгрузить %1 в windows-1251: запись %2 «%3»: %4. Выгрузите таблицу в UTF-8.</translation>
    </message>
    <message>
        <source>%1 has no organization table &quot;table&quot; with the columns %2 (%3)</source>
        <translation>в %1 нет таблицы организаций &quot;table&quot; со столбцами %2 (%3)</translation>
    </message>
    <message>
        <source>there is no header line</source>
        <translation>нет строки заголовка</translation>
    </message>
    <message>
        <source>%1, line %2: %3. Nothing was imported.</source>
        <translation>%1, строка %2: %3. Ничего не загружено.</translation>
    </message>
    <message>
        <source>cannot import into %1: its column %2 has the default %3, which would put more than %4 bytes into every record added. Nothing was imported.</source>
        <translation>не удалось загрузить данные в %1: у его столбца %2 значение по умолчанию %3, которое добавило бы в каждую новую запись больше %4 байт. Ничего не загружено.</translation>
    </message>
    <message>
        <source>column %1 has the default %2, which puts more than %3 bytes into every record added</source>
        <translation>у столбца %1 значение по умолчанию %2, которое добавляет в каждую новую запись больше %3 байт</translation>
    </message>
    <message>
        <source>cannot import into %1: %2. Nothing was imported.</source>
        <translation>не удалось загрузить данные в %1: %2. Ничего не загружено.</translation>
    </message>
    <message>
        <source>nothing to find: legal forms (ООО, ЗАО, ОАО, ПАО, АО, ИП) and quotes are ignored</source>
        <translation>искать нечего: организационно-правовые формы (ООО, ЗАО, ОАО, ПАО, АО, ИП) и кавычки при поиске не учитываются</translation>
    </message>
    <message>
        <source>it exists and is not a regular file (a folder, device or pipe is never replaced)</source>
        <translation>это существующий объект, но не обычный файл (папка, устройство или канал никогда не заменяются)</translation>
    </message>
    <message>
        <source>cannot write to standard output: %1</source>
        <translation>не удалось записать в стандартный вывод: %1</translation>
    </message>
    <message>
        <source>cannot start writing the PDF</source>
        <translation>не удалось начать запись PDF</translation>
    </message>
    <message>
        <source>cannot finish writing the PDF</source>
        <translation>не удалось закончить запись PDF</translation>
    </message>
    <message>
        <source>cannot start page %1</source>
        <translation>не удалось начать страницу %1</translation>
    </message>
    <message>
        <source>the font %1 is missing (Debian package fonts-dejavu-core)</source>
        <translation>нет шрифта %1 (пакет Debian fonts-dejavu-core)</translation>
    </message>
    <message>
        <source>cannot open %1: %2</source>
        <translation>не удалось открыть %1: %2</translation>
    </message>
    <message>
        <source>the file already exists (it is never overwritten)</source>
        <translation>файл уже существует (существующий файл никогда не перезаписывается)</translation>
    </message>
    <message>
        <source>Record %1 (rowid %2)
</source>
        <translation>Запись %1 (rowid %2)
</translation>
    </message>
    <message>
        <source>The table has no records.
</source>
        <translation>В таблице нет записей.
</translation>
    </message>
    <message>
        <source>Try &apos;lorven-table --help&apos;.</source>
        <translation>Подробнее: lorven-table --help</translation>
    </message>
    <message>
        <source>a file</source>
        <translation>файл</translation>
    </message>
    <message>
        <source>a table file and a CSV, XLSX or ODS file</source>
        <translation>файл таблицы и файл CSV, XLSX или ODS</translation>
    </message>
    <message>
        <source>a file and a folder at most</source>
        <translation>файл и, если нужно, папка</translation>
    </message>
    <message>
        <source>a backup and a table file</source>
        <translation>резервная копия и файл таблицы</translation>
    </message>
    <message>
        <source>a file and the words to find</source>
        <translation>файл и слова для поиска</translation>
    </message>
    <message>
        <source>expected a command and %1, got %2 argument(s)</source>
        <translation>нужна команда, а за ней %1; задано аргументов: %2</translation>
    </message>
    <message>
        <source>--%1 does not belong to %2</source>
        <translation>параметр --%1 не относится к команде %2</translation>
    </message>
    <message>
        <source>--fill wants a whole number from 0 up, not &apos;%1&apos;</source>
        <translation>--fill: нужно целое число от 0 и больше, а не «%1»</translation>
    </message>
    <message>
        <source>--seed wants a whole number from 0 up, not &apos;%1&apos;</source>
        <translation>--seed: нужно целое число от 0 и больше, а не «%1»</translation>
    </message>
    <message>
        <source>--encoding wants utf-8 or windows-1251, not &apos;%1&apos;</source>
        <translation>--encoding: нужно utf-8 или windows-1251, а не «%1»</translation>
    </message>
    <message>
        <source>--delimiter wants &apos;;&apos;, &apos;,&apos; or tab, not &apos;%1&apos;</source>
        <translation>--delimiter: нужно &apos;;&apos;, &apos;,&apos; или tab, а не «%1»</translation>
    </message>
    <message>
        <source>pdf wants the PDF file: -o OUT.pdf</source>
        <translation>для pdf нужно указать файл PDF: -o OUT.pdf</translation>
    </message>
    <message>
        <source>--keep wants a whole number from 0 up, not &apos;%1&apos;</source>
        <translation>--keep: нужно целое число от 0 и больше, а не «%1»</translation>
    </message>
    <message>
        <source>Created %1 with %2 organization(s).
</source>
        <translation>Создан файл %1, организаций в нём: %2.
</translation>
    </message>
    <message>
        <source>warning: %1</source>
        <translation>предупреждение: %1</translation>
    </message>
    <message>
        <source>Imported %1 organization(s) into %2.
</source>
        <translation>В файл %2 загружено организаций: %1.
</translation>
    </message>
    <message>
        <source>Backed up %1 to %2.
</source>
        <translation>Резервная копия %1 сохранена в файл %2.
</translation>
    </message>
    <message>
        <source>Restored %1 from %2.
</source>
        <translation>Файл %1 восстановлен из копии %2.
</translation>
    </message>
    <message>
        <source>The replaced file is kept as %1.
</source>
        <translation>Прежний файл сохранён как %1.
</translation>
    </message>
    <message>
        <source>%1: %2 finding(s)</source>
        <translation>%1: найдено замечаний: %2</translation>
    </message>
    <message>
        <source>%1: all is well.
</source>
        <translation>%1: всё в порядке.
</translation>
    </message>
    <message>
        <source>No organization holds all the words.
</source>
        <translation>Ни в одной организации нет всех этих слов.
</translation>
    </message>
    <message>
        <source>The table file.</source>
        <translation>Файл таблицы.</translation>
    </message>
    <message>
        <source>%1 holds a line break; only Rek and Prim may</source>
        <translation>в поле %1 есть перевод строки; он допустим только в Rek и Prim</translation>
    </message>
    <message>
        <source>cannot export %1 to XLSX: %2</source>
        <translation>не удалось выгрузить %1 в XLSX: %2</translation>
    </message>
    <message>
        <source>cannot make a temporary folder in %1: %2</source>
        <translation>не удалось создать временную папку в %1: %2</translation>
    </message>
    <message>
        <source>the workbook cannot be started</source>
        <translation>не удалось начать книгу</translation>
    </message>
    <message>
        <source>the table has more records than a worksheet holds (%1); export it as CSV</source>
        <translation>в таблице больше записей, чем вмещает лист (%1); выгрузите её в CSV</translation>
    </message>
    <message>
        <source>record %1 &quot;%2&quot;: its %3 has %4 characters, more than a spreadsheet cell holds (%5); export it as CSV</source>
        <translation>запись %1 «%2»: в поле %3 символов: %4, больше, чем вмещает ячейка (%5); выгрузите таблицу в CSV</translation>
    </message>
    <message>
        <source>--header wants fields or ru, not &apos;%1&apos;</source>
        <translation>--header: нужно fields или ru, а не «%1»</translation>
    </message>
    <message>
        <source>--format wants csv or xlsx, not &apos;%1&apos;</source>
        <translation>--format: нужно csv или xlsx, а не «%1»</translation>
    </message>
    <message>
        <source>--%1 is for CSV; an XLSX workbook has neither an encoding nor a delimiter to choose</source>
        <translation>--%1 относится к CSV; у книги XLSX нет ни кодировки, ни разделителя</translation>
    </message>
    <message>
        <source>an XLSX export wants its file: -o OUT.xlsx (or -o - for standard output)</source>
        <translation>для выгрузки в XLSX укажите файл: -o OUT.xlsx (или -o - для стандартного вывода)</translation>
    </message>
    <message>
        <source>--sort wants table or name, not &apos;%1&apos;</source>
        <translation>--sort: нужно table или name, а не «%1»</translation>
    </message>
    <message>
        <source>cannot import into %1: the table file is damaged (%2); restore it from a backup. Nothing was imported.</source>
        <translation>не удалось загрузить данные в %1: файл таблицы повреждён (%2); восстановите его из резервной копии. Ничего не загружено.</translation>
    </message>
    <message>
        <source>it is the table file %1 itself, which an output never replaces</source>
        <translation>это сам файл таблицы %1, а вывод никогда его не заменяет</translation>
    </message>
    <message>
        <source>it is an SQLite database, perhaps a table file; --force replaces it</source>
        <translation>это база данных SQLite, возможно файл таблицы; заменить её можно только с --force</translation>
    </message>
    <message>
        <source>cannot open %1: its column %2 is generated or hidden, not stored; Lorven reads stored columns only</source>
        <translation>не удалось открыть %1: его столбец %2 вычисляемый или скрытый, а не хранимый; Lorven читает только хранимые столбцы</translation>
    </message>
    <message>
        <source>cannot read %1: no temporary folder for its copy (%2)</source>
        <translation>не удалось прочитать %1: нет временной папки для его копии (%2)</translation>
    </message>
    <message>
        <source>cannot read %1</source>
        <translation>не удалось прочитать %1</translation>
    </message>
    <message>
        <source>cannot read %1 from the server %2: %3</source>
        <translation>не удалось прочитать %1 с сервера %2: %3</translation>
    </message>
    <message>
        <source>cannot read %1: its copy in %2 failed: %3</source>
        <translation>не удалось прочитать %1: не удалось скопировать его в %2: %3</translation>
    </message>
    <message>
        <source>Lorven could not add an organization to it: %1</source>
        <translation>Lorven не сможет добавить в него организацию: %1</translation>
    </message>
    <message>
        <source>warning: %1 more warning(s) like these</source>
        <translation>предупреждение: и ещё таких предупреждений: %1</translation>
    </message>
    <message>
        <source>warning: %1 backup(s) in %2 are named from a later time than now or from no real time (%3); they are kept and not counted in --keep</source>
        <translation>предупреждение: резервных копий в %2 с временем в имени позже текущего или с несуществующим временем: %1 (%3); они сохранены и не учитываются в --keep</translation>
    </message>
    <message>
        <source>the record that begins here runs past %1 characters, more than the table holds (a quote never closed?)</source>
        <translation>запись, которая начинается здесь, длиннее %1 символов — больше, чем вмещает таблица (не закрыта кавычка?)</translation>
    </message>
    <message>
        <source>cannot read %1: it is not a regular file; give what a pipe carries as - (standard input)</source>
        <translation>не удалось прочитать %1: это не обычный файл; данные из канала передайте как - (стандартный ввод)</translation>
    </message>
    <message>
        <source>this line is UTF-8, though the rest of the file is windows-1251; save the whole file again in one encoding</source>
        <translation>эта строка в UTF-8, хотя весь остальной файл в windows-1251; сохраните весь файл заново в одной кодировке</translation>
    </message>
    <message>
        <source>the workbook has no part %1</source>
        <translation>в книге нет части %1</translation>
    </message>
    <message>
        <source>its part %1 is encrypted</source>
        <translation>его часть %1 зашифрована</translation>
    </message>
    <message>
        <source>its part %1 declares a document type, which no workbook does</source>
        <translation>его часть %1 объявляет тип документа, чего не бывает ни в одной книге</translation>
    </message>
    <message>
        <source>its part %1, line %2: %3</source>
        <translation>его часть %1, строка %2: %3</translation>
    </message>
    <message>
        <source>its part %1 unpacks to %2 bytes or more, beyond the %3 a workbook is read to</source>
        <translation>его часть %1 распаковывается в %2 байт или больше, сверх %3, которые читаются из книги</translation>
    </message>
    <message>
        <source>its part %1 cannot be unpacked</source>
        <translation>его часть %1 не распаковывается</translation>
    </message>
    <message>
        <source>a value lies beyond column %1, the last a sheet has</source>
        <translation>значение стоит правее столбца %1, последнего на листе</translation>
    </message>
    <message>
        <source>its sheet repeats text to %1 characters or more, far beyond what its %2 bytes hold</source>
        <translation>его лист повторами разрастается до %1 знаков или больше, намного больше, чем вмещают его %2 байт</translation>
    </message>
    <message>
        <source>it is not a zip archive, as XLSX workbooks are</source>
        <translation>это не zip-архив, каким бывает книга XLSX</translation>
    </message>
    <message>
        <source>row number &quot;%1&quot; after row %2 is out of order or beyond the last row a sheet has</source>
        <translation>номер строки «%1» после строки %2 идёт не по порядку или дальше последней строки листа</translation>
    </message>
    <message>
        <source>the workbook has no sheet</source>
        <translation>в книге нет ни одного листа</translation>
    </message>
    <message>
        <source>cell %1 refers to shared text %2, which the workbook does not have</source>
        <translation>ячейка %1 ссылается на общий текст %2, которого в книге нет</translation>
    </message>
    <message>
        <source>&quot;%1&quot; names no cell</source>
        <translation>«%1» не обозначает ячейку</translation>
    </message>
    <message>
        <source>it is not a zip archive, as ODS workbooks are</source>
        <translation>это не zip-архив, каким бывает книга ODS</translation>
    </message>
    <message>
        <source>a value lies beyond row %1, the last a sheet has</source>
        <translation>значение стоит ниже строки %1, последней на листе</translation>
    </message>
    <message>
        <source>it is an old binary (XLS) or a password-protected workbook, which is not read; save it as XLSX or ODS without a password</source>
        <translation>это книга старого формата (XLS) или защищённая паролем, такие не читаются; сохраните её как XLSX или ODS без пароля</translation>
    </message>
    <message>
        <source>it is named as a workbook but is no zip archive, as XLSX and ODS workbooks are</source>
        <translation>файл назван как книга, но это не zip-архив, каким бывают книги XLSX и ODS</translation>
    </message>
    <message>
        <source>it is a damaged zip archive</source>
        <translation>это повреждённый zip-архив</translation>
    </message>
    <message>
        <source>it is an OpenDocument file of another kind (%1), not a spreadsheet</source>
        <translation>это файл OpenDocument другого вида (%1), а не электронная таблица</translation>
    </message>
    <message>
        <source>it is a zip archive that holds neither an XLSX nor an ODS workbook</source>
        <translation>это zip-архив, в котором нет ни книги XLSX, ни книги ODS</translation>
    </message>
    <message>
        <source>it is neither an XLSX nor an ODS workbook</source>
        <translation>это не книга XLSX и не книга ODS</translation>
    </message>
    <message>
        <source>cell %1%2 holds a value, but the header row has no title above it</source>
        <translation>в ячейке %1%2 есть значение, но в строке заголовков над ней нет названия столбца</translation>
    </message>
    <message>
        <source>Replace an existing &lt;OUT&gt; that is an SQLite database. The table file itself is never replaced.</source>
        <translation>Заменить существующий &lt;OUT&gt;, даже если это база данных SQLite. Сам файл таблицы не заменяется никогда.</translation>
    </message>
    <message>
        <source>make a new table file (never overwrites one)</source>
        <translation>создать новый файл таблицы (существующий не перезаписывается)</translation>
    </message>
    <message>
        <source>Makes a new table file; an existing file is never overwritten.</source>
        <translation>Создаёт новый файл таблицы; существующий файл никогда не перезаписывается.</translation>
    </message>
    <message>
        <source>Add &lt;N&gt; generated organizations.</source>
        <translation>Добавить &lt;N&gt; демонстрационных организаций.</translation>
    </message>
    <message>
        <source>Seed of the generated organizations (default 1); the same seed gives the same table.</source>
        <translation>Начальное число для демонстрационных организаций (по умолчанию 1); одно и то же число даёт одну и ту же таблицу.</translation>
    </message>
    <message>
        <source>print the records in table order</source>
        <translation>вывести записи в порядке таблицы</translation>
    </message>
    <message>
        <source>Prints the records in table order.</source>
        <translation>Выводит записи в порядке таблицы.</translation>
    </message>
    <message>
        <source>write the records as an XLSX workbook or as CSV</source>
        <translation>выгрузить записи в книгу XLSX или в CSV</translation>
    </message>
    <message>
        <source>Writes the records as an XLSX workbook with -o OUT.xlsx, the way to a spreadsheet (every value exact), or as CSV for scripts and other programs (header Name;Adress;Rek;Tel1;Tel2;Prim, or Russian titles with --header ru), where a value a spreadsheet would take for a formula gets a &apos; in front, which a spreadsheet shows.</source>
        <translation>Выгружает записи с -o OUT.xlsx в книгу XLSX — путь в электронную таблицу (каждое значение в точности) — или в CSV для сценариев и других программ (заголовок Name;Adress;Rek;Tel1;Tel2;Prim или, с --header ru, русские названия столбцов); там значение, которое электронная таблица приняла бы за формулу, получает впереди &apos;, и электронная таблица его показывает.</translation>
    </message>
    <message>
        <source>Write to &lt;OUT&gt; instead of standard output, an XLSX workbook when &lt;OUT&gt; ends in .xlsx; &apos;-&apos; is standard output. An existing &lt;OUT&gt; that is not a regular file or is the table file itself is refused, and so is an SQLite database without --force.</source>
        <translation>Записать в &lt;OUT&gt;, а не в стандартный вывод; книгу XLSX, если имя &lt;OUT&gt; оканчивается на .xlsx; &apos;-&apos; означает стандартный вывод. Если &lt;OUT&gt; уже есть и это не обычный файл или сам файл таблицы, он не принимается, как и база данных SQLite без --force.</translation>
    </message>
    <message>
        <source>utf-8 (default, with a byte-order mark) or windows-1251.</source>
        <translation>utf-8 (по умолчанию, с меткой порядка байтов) или windows-1251.</translation>
    </message>
    <message>
        <source>&apos;;&apos; (default), &apos;,&apos; or tab.</source>
        <translation>&apos;;&apos; (по умолчанию), &apos;,&apos; или tab (табуляция).</translation>
    </message>
    <message>
        <source>Head the columns with the field names (fields, the default) or with Russian titles (ru). Import knows both.</source>
        <translation>Заголовки столбцов — имена полей (fields, по умолчанию) или русские названия (ru). Загрузка (import) понимает и те и другие.</translation>
    </message>
    <message>
        <source>csv or xlsx (a workbook, which needs -o); by default xlsx when &lt;OUT&gt; ends in .xlsx, csv otherwise.</source>
        <translation>csv или xlsx (книга; нужен -o); по умолчанию xlsx, если имя &lt;OUT&gt; оканчивается на .xlsx, иначе csv.</translation>
    </message>
    <message>
        <source>add the records of a CSV file or a workbook to a table file</source>
        <translation>добавить записи из файла CSV или книги в файл таблицы</translation>
    </message>
    <message>
        <source>The CSV file, or XLSX or ODS workbook, to add; - is standard input.</source>
        <translation>Файл CSV или книга XLSX или ODS, откуда добавить записи; - означает стандартный ввод.</translation>
    </message>
    <message>
        <source>print the registry to a PDF file, as a list or as cards</source>
        <translation>напечатать реестр в файл PDF списком или карточками</translation>
    </message>
    <message>
        <source>Prints the registry to the PDF file given with -o OUT.pdf, as an A4 list, or as cards with --cards, in table order or by name with --sort name.</source>
        <translation>Печатает реестр в файл PDF, заданный -o OUT.pdf, списком на листах A4, а с --cards — карточками; в порядке таблицы или, с --sort name, по названию.</translation>
    </message>
    <message>
        <source>The PDF file to write; &apos;-&apos; is standard output. An existing &lt;OUT&gt; that is not a regular file or is the table file itself is refused, and so is an SQLite database without --force.</source>
        <translation>Файл PDF, в который печатать; &apos;-&apos; означает стандартный вывод. Если &lt;OUT&gt; уже есть и это не обычный файл или сам файл таблицы, он не принимается, как и база данных SQLite без --force.</translation>
    </message>
    <message>
        <source>Every record whole, requisites and notes included, instead of the list.</source>
        <translation>Каждая запись целиком, с реквизитами и примечаниями, вместо списка.</translation>
    </message>
    <message>
        <source>The order of the records, table (default) or name (alphabetical, ignoring legal forms and quotes, as find does).</source>
        <translation>Порядок записей: table (порядок таблицы, по умолчанию) или name (по алфавиту названий без учёта организационно-правовых форм и кавычек, как в find).</translation>
    </message>
    <message>
        <source>copy the table file consistently, even while Lorven writes</source>
        <translation>сделать целостную копию файла таблицы, даже пока Lorven в него пишет</translation>
    </message>
    <message>
        <source>Copies the file consistently, even while Lorven writes, into DIR, named with the date and time.</source>
        <translation>Делает целостную копию файла, даже пока Lorven в него пишет, в папку DIR, с датой и временем в имени.</translation>
    </message>
    <message>
        <source>The folder of the backups (default: backups beside FILE).</source>
        <translation>Папка резервных копий (по умолчанию — папка backups рядом с FILE).</translation>
    </message>
    <message>
        <source>Keep the last &lt;N&gt; backups of the file, deleting older ones (default 30; 0 keeps all).</source>
        <translation>Хранить последние &lt;N&gt; резервных копий файла, а более старые удалять (по умолчанию 30; 0 — хранить все).</translation>
    </message>
    <message>
        <source>put a backup in place of the table file</source>
        <translation>поставить резервную копию на место файла таблицы</translation>
    </message>
    <message>
        <source>Checks BACKUP and puts it in place of FILE, keeping FILE as a backup; refused while another program holds the table.</source>
        <translation>Проверяет копию BACKUP и ставит её на место FILE, сохранив FILE как резервную копию; не выполняется, пока таблицу держит другая программа.</translation>
    </message>
    <message>
        <source>The backup to put in place.</source>
        <translation>Резервная копия, которую поставить на место.</translation>
    </message>
    <message>
        <source>check the table file as Lorven would, and more</source>
        <translation>проверить файл таблицы так, как его проверит Lorven, и не только</translation>
    </message>
    <message>
        <source>find the organizations holding all the words</source>
        <translation>найти организации, в которых есть все слова</translation>
    </message>
    <message>
        <source>The words to find.</source>
        <translation>Слова, которые искать.</translation>
    </message>
    <message>
        <source>Print every found record whole.</source>
        <translation>Вывести найденные записи целиком.</translation>
    </message>
    <message>
        <source>Commands:</source>
        <translation>Команды:</translation>
    </message>
    <message>
        <source>&apos;lorven-table COMMAND --help&apos; or &apos;lorven-table help COMMAND&apos; shows the command&apos;s usage and its options.</source>
        <translation>«lorven-table COMMAND --help» или «lorven-table help COMMAND» показывает, как вызвать команду, и её параметры.</translation>
    </message>
    <message>
        <source>One of the commands above, then its operands.</source>
        <translation>Одна из команд выше, а за ней её аргументы.</translation>
    </message>
    <message>
        <source>the printer %1 cannot start printing</source>
        <translation>принтер %1 не может начать печать</translation>
    </message>
    <message>
        <source>%1 column(s) chosen where the header has %2</source>
        <translation>выбрано столбцов: %1, а в заголовке: %2</translation>
    </message>
    <message>
        <source>column %1 goes to no field of the table</source>
        <translation>столбец %1 не относится ни к одному полю таблицы</translation>
    </message>
    <message>
        <source>no column goes to a field</source>
        <translation>ни один столбец не выбран для загрузки в поле</translation>
    </message>
    <message>
        <source>%1, line %2: %3</source>
        <translation>%1, строка %2: %3</translation>
    </message>
    <message>
        <source>cannot keep %1 as %2: %3</source>
        <translation>не удалось сохранить %1 как %2: %3</translation>
    </message>
    <message>
        <source>INN %1: the check digit does not match</source>
        <translation>ИНН %1: не сходится контрольная цифра</translation>
    </message>
    <message>
        <source>INN %1: an INN has 10 digits (a firm) or 12 (a person)</source>
        <translation>ИНН %1: в ИНН 10 цифр (у организации) или 12 (у предпринимателя и физического лица)</translation>
    </message>
    <message>
        <source>KPP %1: a KPP has four digits, then two digits or capital Latin letters, then three digits</source>
        <translation>КПП %1: в КПП четыре цифры, затем две цифры или заглавные латинские буквы, затем три цифры</translation>
    </message>
    <message>
        <source>OGRN %1: the check digit does not match</source>
        <translation>ОГРН %1: не сходится контрольная цифра</translation>
    </message>
    <message>
        <source>OGRN %1: an OGRN has 13 digits</source>
        <translation>ОГРН %1: в ОГРН 13 цифр</translation>
    </message>
    <message>
        <source>OGRNIP %1: the check digit does not match</source>
        <translation>ОГРНИП %1: не сходится контрольная цифра</translation>
    </message>
    <message>
        <source>OGRNIP %1: an OGRNIP has 15 digits</source>
        <translation>ОГРНИП %1: в ОГРНИП 15 цифр</translation>
    </message>
    <message>
        <source>OKPO %1: the check digit does not match</source>
        <translation>ОКПО %1: не сходится контрольная цифра</translation>
    </message>
    <message>
        <source>OKPO %1: an OKPO has 8 digits (a firm) or 10 (a sole trader)</source>
        <translation>ОКПО %1: в ОКПО 8 цифр (у организации) или 10 (у предпринимателя)</translation>
    </message>
    <message>
        <source>BIC %1: a BIC has 9 digits, the first of them 0</source>
        <translation>БИК %1: в БИК 9 цифр, и первая из них 0</translation>
    </message>
    <message>
        <source>settlement account %1: its key does not match BIC %2</source>
        <translation>р/с %1: ключ счёта не сходится с БИК %2</translation>
    </message>
    <message>
        <source>settlement account %1: an account has 20 digits</source>
        <translation>р/с %1: в счёте 20 цифр</translation>
    </message>
    <message>
        <source>correspondent account %1: its key does not match BIC %2</source>
        <translation>к/с %1: ключ счёта не сходится с БИК %2</translation>
    </message>
    <message>
        <source>correspondent account %1: an account has 20 digits</source>
        <translation>к/с %1: в счёте 20 цифр</translation>
    </message>
    <message>
        <source>Says what Lorven would say on opening FILE, then runs the engine&apos;s integrity check and checks the columns, over-long names, memo line breaks and the requisites (the check digits of INN, OGRN, OGRNIP and OKPO, the form of KPP and BIC, an account&apos;s key against its BIC). Exit status 0 only when all is well.</source>
        <translation>Сообщает, что скажет Lorven, открывая FILE, затем проверяет целостность, столбцы, слишком длинные названия, переводы строк в многострочных полях и реквизиты (контрольные цифры ИНН, ОГРН, ОГРНИП и ОКПО, вид КПП и БИК, ключ счёта по БИК). Код выхода 0, только если всё в порядке.</translation>
    </message>
    <message>
        <source>Prints the organizations holding all the words, ignoring case, legal forms and quotes and reading ё as е; a telephone is found however it is written (8, +7, 7 or no country code), and an INN, OGRN or account typed whole finds its record.</source>
        <translation>Выводит организации, в которых есть все слова, без учёта регистра, организационно-правовых форм и кавычек, считая ё за е; телефон находится, как бы он ни был записан (через 8, +7, 7 или без кода страны), а ИНН, ОГРН или счёт, набранные целиком, находят свою запись.</translation>
    </message>
    <message>
        <source>the first line runs past %1 characters, more than a header or a record holds</source>
        <translation>первая строка длиннее %1 символов — больше, чем бывает в заголовке или записи</translation>
    </message>
    <message>
        <source>its part %1 holds a piece of XML (a text or a tag) longer than %2 bytes, far longer than any workbook&apos;s</source>
        <translation>в его части %1 есть фрагмент XML (текст или тег) длиннее %2 байт — намного длиннее, чем в любой книге</translation>
    </message>
    <message>
        <source>its part %1 has an element with more than %2 attributes, far more than any workbook&apos;s</source>
        <translation>в его части %1 есть элемент с более чем %2 атрибутами — намного больше, чем в любой книге</translation>
    </message>
    <message>
        <source>its part %1 nests elements more than %2 deep, far deeper than any workbook&apos;s</source>
        <translation>в его части %1 элементы вложены глубже %2 уровней — намного глубже, чем в любой книге</translation>
    </message>
    <message>
        <source>its part %1 is damaged: its checksum does not match what it unpacks to</source>
        <translation>его часть %1 повреждена: её контрольная сумма не совпадает с распакованным</translation>
    </message>
    <message>
        <source>its part %1 has a text of %2 characters or more, far more than a cell holds</source>
        <translation>в его части %1 есть текст из %2 символов или больше — намного больше, чем вмещает ячейка</translation>
    </message>
    <message>
        <source>unknown command &apos;%1&apos; (create, show, export, import, pdf, backup, restore, check, find, duplicates, move-to-server or move-to-file)</source>
        <translation>неизвестная команда «%1» (нужна одна из: create, show, export, import, pdf, backup, restore, check, find, duplicates, move-to-server, move-to-file)</translation>
    </message>
    <message>
        <source>The organization table file (table.db) of Lorven: create, show, export, import, pdf, backup, restore, check, find and duplicates.</source>
        <translation>Файл таблицы организаций (table.db) программы Lorven: create, show, export, import, pdf, backup, restore, check, find и duplicates.</translation>
    </message>
    <message>
        <source>the same INN %1: records %2</source>
        <translation>одинаковый ИНН %1: записи %2</translation>
    </message>
    <message>
        <source>the same INN %1 and KPP %2: records %3</source>
        <translation>одинаковые ИНН %1 и КПП %2: записи %3</translation>
    </message>
    <message>
        <source>the same telephone %1: records %2</source>
        <translation>одинаковый телефон %1: записи %2</translation>
    </message>
    <message>
        <source>the same name and address, legal forms, quotes, case and ё/е set aside: records %1</source>
        <translation>одинаковые название и адрес без учёта организационно-правовой формы, кавычек, регистра и ё/е: записи %1</translation>
    </message>
    <message>
        <source>list the records that are one firm</source>
        <translation>перечислить записи об одной и той же фирме</translation>
    </message>
    <message>
        <source>Lists in groups the records that are one firm: the same INN (and KPP where both have one), the same telephone however written, or the same name, legal forms, quotes, case and ё/е set aside, at the same address. Each group says why; a record with no pair is not listed.</source>
        <translation>Перечисляет группами записи об одной и той же фирме: один ИНН (и КПП, если он есть у обеих), один телефон, как бы он ни был записан, или одно название без учёта организационно-правовой формы, кавычек, регистра и ё/е по одному адресу. У каждой группы сказано, почему она собрана; запись без пары не выводится.</translation>
    </message>
    <message>
        <source>Group %1:</source>
        <translation>Группа %1:</translation>
    </message>
    <message>
        <source>%1: no firm is there twice.
</source>
        <translation>%1: ни одна фирма не записана дважды.
</translation>
    </message>
    <message>
        <source>%1: %2 group(s) of records that are one firm.
</source>
        <translation>%1: групп записей об одной фирме: %2.
</translation>
    </message>
    <message>
        <source>cannot move %1 (server %2): %3</source>
        <translation>не удалось перенести %1 (сервер %2): %3</translation>
    </message>
    <message>
        <source>cannot move %1: %2</source>
        <translation>не удалось перенести %1: %2</translation>
    </message>
    <message>
        <source>cannot move %1: it is a link to a server already</source>
        <translation>не удалось перенести %1: это уже ссылка на сервер</translation>
    </message>
    <message>
        <source>cannot move %1: the records on the server do not match the file&apos;s; nothing was moved</source>
        <translation>не удалось перенести %1: записи на сервере не совпали с записями файла; ничего не перенесено</translation>
    </message>
    <message>
        <source>cannot move %1: it is no link to a server</source>
        <translation>не удалось перенести %1: это не ссылка на сервер</translation>
    </message>
    <message>
        <source>cannot move %1: the records read do not match the server&apos;s; nothing was moved</source>
        <translation>не удалось перенести %1: прочитанные записи не совпали с записями на сервере; ничего не перенесено</translation>
    </message>
    <message>
        <source>the registry left the server and is in %1, which could not be renamed to %2: %3</source>
        <translation>реестр перенесён с сервера в %1, но переименовать его в %2 не удалось: %3</translation>
    </message>
    <message>
        <source>move the registry onto a PostgreSQL server</source>
        <translation>перенести реестр на сервер PostgreSQL</translation>
    </message>
    <message>
        <source>Copies every record of FILE onto the PostgreSQL server CONNINFO names, compares them, then puts a link to the server in place of the table in FILE, which is backed up first. CONNINFO is libpq&apos;s connection string (host, port, dbname, user) and holds no password: libpq takes it from ~/.pgpass.</source>
        <translation>Копирует все записи ФАЙЛА на сервер PostgreSQL, названный в CONNINFO, сверяет их и ставит в ФАЙЛ вместо таблицы ссылку на сервер; прежде ФАЙЛ сохраняется резервной копией. CONNINFO — строка соединения libpq (host, port, dbname, user), без пароля: libpq берёт его из ~/.pgpass.</translation>
    </message>
    <message>
        <source>The server, its database and user, as libpq reads them.</source>
        <translation>Сервер, база данных и пользователь в виде, понятном libpq.</translation>
    </message>
    <message>
        <source>a table file and a server</source>
        <translation>файл таблицы и сервер</translation>
    </message>
    <message>
        <source>Moved %1 records of %2 onto the server; the file was kept as %3.
</source>
        <translation>На сервер перенесено записей из %2: %1; файл сохранён как %3.
</translation>
    </message>
    <message>
        <source>move the registry from its server back into the file</source>
        <translation>вернуть реестр с сервера в файл</translation>
    </message>
    <message>
        <source>Reads every record of the server registry that the link FILE names, compares them, and puts them in place of the link; the server&apos;s table is renamed, so that other links to it fail instead of going on alone.</source>
        <translation>Читает все записи реестра на сервере, названном ссылкой ФАЙЛ, сверяет их и ставит их вместо ссылки; таблица на сервере переименовывается, чтобы другие ссылки на неё не продолжали работать без этой.</translation>
    </message>
    <message>
        <source>The link file.</source>
        <translation>Файл ссылки.</translation>
    </message>
    <message>
        <source>Moved %1 records from the server into %2.
</source>
        <translation>С сервера в %2 перенесено записей: %1.
</translation>
    </message>
    <message>
        <source>the registry is on the server, but the link could not take the place of %1: %2</source>
        <translation>реестр перенесён на сервер, но ссылка на него не смогла встать на место %1: %2</translation>
    </message>
    <message>
        <source>cannot keep the password in %1: %2</source>
        <translation>не удалось сохранить пароль в %1: %2</translation>
    </message>
    <message>
        <source>the printout ends at page %1: pages %2 are not in it</source>
        <translation>печать кончается на странице %1: страниц %2 в ней нет</translation>
    </message>
    <message>
        <source>Only these pages of the printout, still numbered as in the whole of it: 2-5, or one page, or several ranges such as 1-3,7.</source>
        <translation>Только эти страницы, с теми же номерами, что и во всём реестре: 2-5, одна страница или несколько промежутков, например 1-3,7.</translation>
    </message>
    <message>
        <source>--pages wants FROM-TO, such as 1-3, not &apos;%1&apos;</source>
        <translation>--pages: нужно С-ПО, например 1-3, а не «%1»</translation>
    </message>
    <message>
        <source>cannot merge records in %1: the registry is on a server. Nothing was changed.</source>
        <translation>не удалось объединить записи в %1: реестр находится на сервере. Ничего не изменено.</translation>
    </message>
    <message>
        <source>cannot merge records in %1: record %2 was changed or deleted since it was shown; find the duplicates again. Nothing was changed.</source>
        <translation>не удалось объединить записи в %1: запись №%2 изменена или удалена после того, как была показана; найдите дубликаты заново. Ничего не изменено.</translation>
    </message>
    <message>
        <source>cannot merge records in %1: %2. Nothing was changed.</source>
        <translation>не удалось объединить записи в %1: %2. Ничего не изменено.</translation>
    </message>
    <message>
        <source>Make each line break in a value going to a one-line field a blank, where the import would refuse the row.</source>
        <translation>Заменять пробелом каждый перевод строки в значении для однострочного поля там, где импорт отказал бы в строке.</translation>
    </message>
    <message>
        <source>Cut a value longer than its one-line field holds to the field&apos;s 50 characters, where the import would refuse the row.</source>
        <translation>Обрезать значение, которое длиннее однострочного поля, до 50 символов поля там, где импорт отказал бы в строке.</translation>
    </message>
    <message>
        <source>cannot import into %1 (server %2): %3. Nothing was imported.</source>
        <translation>не удалось загрузить данные в %1 (сервер %2): %3. Ничего не загружено.</translation>
    </message>
    <message>
        <source>cannot restore %1: %2</source>
        <translation>не удалось восстановить %1: %2</translation>
    </message>
    <message>
        <source>cannot restore %1: the records on the server do not match the backup&apos;s; nothing was changed</source>
        <translation>не удалось восстановить %1: записи на сервере не совпадают с записями резервной копии; ничего не изменено</translation>
    </message>
    <message>
        <source>cannot restore %1 (server %2): %3; nothing was changed</source>
        <translation>не удалось восстановить %1 (сервер %2): %3; ничего не изменено</translation>
    </message>
    <message>
        <source>no organization table: the server has no table named &quot;table&quot;</source>
        <translation>нет таблицы организаций: на сервере нет таблицы с именем &quot;table&quot;</translation>
    </message>
    <message>
        <source>column %1 is missing on the server (Lorven wants %2)</source>
        <translation>на сервере нет столбца %1 (Lorven ожидает %2)</translation>
    </message>
    <message>
        <source>column %1 is %2 on the server (Lorven wants %3)</source>
        <translation>у столбца %1 на сервере тип %2 (Lorven ожидает %3)</translation>
    </message>
    <message>
        <source>the trigger lorven_changed is missing on the server: running copies of Lorven would not learn of other clients&apos; writes</source>
        <translation>на сервере нет триггера lorven_changed: работающие копии Lorven не узнают о записях других клиентов</translation>
    </message>
    <message>
        <source>the trigger lorven_changed is disabled on the server: running copies of Lorven would not learn of other clients&apos; writes</source>
        <translation>триггер lorven_changed на сервере отключён: работающие копии Lorven не узнают о записях других клиентов</translation>
    </message>
    <message>
        <source>the trigger lorven_changed on the server does not fire once after each statement that inserts, updates or deletes</source>
        <translation>триггер lorven_changed на сервере не срабатывает один раз после каждой команды, которая добавляет, изменяет или удаляет записи</translation>
    </message>
    <message>
        <source>the change counter lorven_changes is missing on the server</source>
        <translation>на сервере нет счётчика изменений lorven_changes</translation>
    </message>
    <message>
        <source>the change counter lorven_changes on the server holds %1 rows (Lorven wants one)</source>
        <translation>в счётчике изменений lorven_changes на сервере строк: %1 (Lorven ожидает одну)</translation>
    </message>
    <message>
        <source>the sequence lorven_ids is missing on the server: Lorven could add no organization</source>
        <translation>на сервере нет последовательности lorven_ids: Lorven не сможет добавить ни одной организации</translation>
    </message>
    <message>
        <source>the sequence lorven_ids on the server stands at %1, below the largest id %2</source>
        <translation>последовательность lorven_ids на сервере стоит на %1, ниже наибольшего номера %2</translation>
    </message>
    <message>
        <source>cannot plant %1 wrong requisites among %2 organizations</source>
        <translation>нельзя заложить %1 неверных реквизитов среди %2 организаций</translation>
    </message>
    <message>
        <source>Give &lt;N&gt; of the generated organizations, spread evenly, an INN with a wrong check digit, for trying check; the others stay as without it.</source>
        <translation>Дать &lt;N&gt; демонстрационным организациям, равномерно по таблице, ИНН с неверной контрольной цифрой, чтобы испытать проверку; остальные останутся такими же, как без этого параметра.</translation>
    </message>
    <message>
        <source>--wrong-requisites wants a whole number from 0 up to --fill&apos;s, not &apos;%1&apos;</source>
        <translation>--wrong-requisites: нужно целое число от 0 до числа в --fill, а не «%1»</translation>
    </message>
    <message>
        <source>no column of the header names the firm&apos;s name (Name, as &quot;%1&quot; or &quot;Наименование&quot; do), which every record has</source>
        <translation>ни один столбец заголовка не называет название фирмы (Name, как «%1» или «Наименование»), а оно есть у каждой записи</translation>
    </message>
    <message>
        <source>no column goes to Name, the firm&apos;s name, which every record has</source>
        <translation>ни один столбец не идёт в поле Name, название фирмы, а оно есть у каждой записи</translation>
    </message>
    <message>
        <source>cell %1 holds a formula saved without its value; open and save the file in a spreadsheet program</source>
        <translation>в ячейке %1 формула, сохранённая без значения; откройте и сохраните файл в программе электронных таблиц</translation>
    </message>
    <message>
        <source>cell %1 holds the number %2, of which a spreadsheet keeps only 15 digits; enter it as text</source>
        <translation>в ячейке %1 число %2, от которого программа электронных таблиц хранит лишь 15 цифр; введите его как текст</translation>
    </message>
    <message>
        <source>the firm&apos;s name (Name) is empty; every record has one</source>
        <translation>название фирмы (Name) пусто, а оно есть у каждой записи</translation>
    </message>
    <message>
        <source>column %1 for the notes is not in the header</source>
        <translation>столбца %1 для примечаний нет в заголовке</translation>
    </message>
    <message>
        <source>column %1 goes both to a field and to the notes</source>
        <translation>столбец %1 идёт и в поле, и в примечания</translation>
    </message>
    <message>
        <source>cannot import %1: more than one of its sheets holds data (%2); name the one to import with --sheet NAME. Nothing was imported.</source>
        <translation>не удаётся загрузить %1: данные есть на нескольких листах (%2); назовите нужный ключом --sheet ИМЯ. Ничего не загружено.</translation>
    </message>
    <message>
        <source>cannot import %1: more than one of its sheets holds data (%2); choose the one to import. Nothing was imported.</source>
        <translation>не удаётся загрузить %1: данные есть на нескольких листах (%2); выберите нужный. Ничего не загружено.</translation>
    </message>
    <message>
        <source>cannot read sheet &quot;%1&quot; of %2: a CSV file has no sheets</source>
        <translation>не удаётся прочитать лист «%1» файла %2: в файле CSV нет листов</translation>
    </message>
    <message>
        <source>the header row %1 holds no titles</source>
        <translation>в строке заголовка %1 нет названий столбцов</translation>
    </message>
    <message>
        <source>sheet &quot;%1&quot; is not read: none of its first %2 rows with values names a field</source>
        <translation>лист «%1» не читается: ни одна из первых %2 его непустых строк не называет поле</translation>
    </message>
    <message>
        <source>the workbook has no sheet &quot;%1&quot;; its sheets are %2</source>
        <translation>в книге нет листа «%1»; её листы: %2</translation>
    </message>
    <message>
        <source>its sheet has more than %1 merged ranges, far more than any sheet of records</source>
        <translation>на его листе больше %1 объединённых ячеек, куда больше, чем на любом листе с записями</translation>
    </message>
    <message>
        <source>its sheet &quot;%1&quot; is not in the workbook</source>
        <translation>его листа «%1» нет в книге</translation>
    </message>
    <message>
        <source>the workbook has more than %1 sheets, far more than any workbook of records</source>
        <translation>в книге больше %1 листов, куда больше, чем в любой книге с записями</translation>
    </message>
    <message>
        <source>Adds the records of a CSV file, or of an XLSX or ODS workbook, to an existing table file, all or none. The header is the first row that names at least two fields, below titles and empty rows; columns are known by the titles offices give them (Наименование, Организация, Тел., Моб., Примечание...), and one must name the firm. Of a workbook, the sheet that holds data is read; where several do, --sheet names the one.</source>
        <translation>Добавляет записи из файла CSV или из книги XLSX или ODS в существующий файл таблицы — все или ни одной. Заголовок — первая строка, которая называет хотя бы два поля, под названиями таблицы и пустыми строками; столбцы узнаются по названиям, какие им дают в конторах (Наименование, Организация, Тел., Моб., Примечание…), и один из них должен называть фирму. Из книги читается лист с данными; если таких несколько, нужный называет --sheet.</translation>
    </message>
    <message>
        <source>The workbook&apos;s sheet to import, by its name, where more than one holds data.</source>
        <translation>Лист книги для загрузки, по имени, если данные есть на нескольких листах.</translation>
    </message>
    <message>
        <source>--sheet wants the name of a sheet</source>
        <translation>--sheet ждёт имя листа</translation>
    </message>
    <message>
        <source>; the server asks a password, which libpq&apos;s password file %1 does not hold (or others may read the file, and libpq leaves it unread): write the password there, readable by you only, or ask the server&apos;s administrator</source>
        <translation>; сервер спрашивает пароль, а в файле паролей libpq %1 его нет (или этот файл могут читать другие, и libpq его не читает): запишите пароль туда, оставив файл доступным только вам, или обратитесь к администратору сервера</translation>
    </message>
    <message>
        <source>; the server refused the login with the password from libpq&apos;s password file %1: mend it there or ask the server&apos;s administrator for the right one</source>
        <translation>; сервер не пустил вход с паролем из файла паролей libpq %1: исправьте пароль там или узнайте верный у администратора сервера</translation>
    </message>
</context>
</TS>
