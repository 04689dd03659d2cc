#pragma once

#include "registry/exchange/ImportSource.h"

#include <QWidget>
#include <memory>
#include <optional>

class Desk;
class QCheckBox;
class QComboBox;
class QLabel;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QTableWidget;
class TaskPanel;

// The desk's page for records taken in from an XLSX, ODS or CSV file, previewed and mapped to
// fields first. The file is read whole off the interface thread once: its first rows are shown
// under a field chooser for each column, with how many records it adds and every row an import
// would refuse. Loading backs the table up first, then adds all the records or none.
class ImportPage : public QWidget
{
    Q_OBJECT

public:
    explicit ImportPage(Desk& desk, QWidget* parent = nullptr);

    // How many of the file's rows the preview shows.
    static constexpr int kPreviewRows = 20;
    // How many problems the list tells, the rest counted.
    static constexpr qsizetype kProblemsShown = 200;
    // How many columns the preview lays out, each with its field chooser: a file may have
    // thousands. The columns past them are not loaded.
    static constexpr int kPreviewColumns = 64;
    // How much of a value a preview cell shows; the whole value is the cell's detail below.
    static constexpr qsizetype kCellCharacters = 100;
    // How much of a value the cell's tooltip and its detail hold: a value of megabytes, laid
    // out whole, would freeze the page.
    static constexpr qsizetype kTooltipCharacters = 1000;
    static constexpr qsizetype kDetailCharacters = 100000;

private:
    void chooseFile();
    // Reads m_path as m_options say, off the interface thread.
    void read();
    void chooseSheet(int index);
    void chooseHeaderRow(int index);
    void showFinds();
    // How the load reads the file: as the survey read it, with the ticked columns that feed no
    // field going to the notes.
    registry::ImportOptions loadOptions() const;
    void showSurvey();
    void chooseField(int column, int position);
    void showCell(int row, int column);
    registry::ImportFixUps fixUps() const;
    // The fields last chosen for a file with the survey's header, as the settings keep them
    // per header; nothing when none were kept or they no longer fit.
    std::optional<registry::ColumnFields> rememberedFields() const;
    void rememberFields();
    void judge();
    void load();
    void startLoading();
    void showDuplicates();
    // Fields or mends changed: the rows found in the registry are to be sought again.
    void forgetDuplicates();
    void taskEnded(bool succeeded);

    Desk& m_desk;
    QPushButton* m_choose;
    QLabel* m_file;
    QWidget* m_sheetRow;
    QComboBox* m_sheet;
    QWidget* m_headerRowRow;
    QComboBox* m_headerRow;
    QLabel* m_hidden;
    QLabel* m_sheetsLeft;
    QTableWidget* m_preview;
    QLabel* m_columnsLeft;
    QPlainTextEdit* m_cell;
    QLabel* m_count;
    QLabel* m_remembered;
    QLabel* m_problemsTitle;
    QListWidget* m_problems;
    QCheckBox* m_spaceLineBreaks;
    QCheckBox* m_cutLong;
    QLabel* m_notesTitle;
    QListWidget* m_notes;
    QLabel* m_duplicatesTitle;
    QListWidget* m_duplicates;
    QCheckBox* m_skipDuplicates;
    QLabel* m_note;
    QPushButton* m_load;
    TaskPanel* m_panel;

    enum class Task
    {
        None,
        Reading,
        Seeking, // the rows the registry holds already
        Loading
    };
    Task m_task = Task::None;
    QString m_path;
    registry::ImportOptions m_options; // the sheet and the header row chosen
    // Filled by the reading task's thread, read once it has ended.
    std::shared_ptr<std::unique_ptr<registry::ImportSurvey>> m_reading;
    std::unique_ptr<registry::ImportSurvey> m_survey;
    registry::ColumnFields m_fields;
    std::shared_ptr<registry::DuplicateRows> m_seeking;
    // The rows the registry held when they were last sought under the fields and mends chosen.
    std::optional<registry::DuplicateRows> m_found;
    bool m_loaded = false; // the file shown was loaded: loading it again would double it
};
