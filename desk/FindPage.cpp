#include "desk/FindPage.h"

#include "desk/Desk.h"
#include "desk/TaskPanel.h"
#include "registry/core/Progress.h"
#include "registry/core/Registry.h"
#include "registry/core/SearchableText.h"
#include "registry/find/Find.h"
#include "ui/kit/EventEntry.h"
#include "ui/kit/ShownText.h"

#include <QAbstractTableModel>
#include <QClipboard>
#include <QElapsedTimer>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QSplitter>
#include <QTableView>
#include <QVBoxLayout>
#include <algorithm>
#include <array>
#include <string>

// The organizations found, listed in the order of a column: the record number as Lorven's list
// numbers it (at first, so in the order found), name, address or telephones, shown as plain
// text. Each row keeps its text columns' sort keys, made once as it arrives, since a sort
// compares every row many times. A batch that arrives is merged into the order: a proxy's
// insertion of rows one place at a time, rebuilding its map at each, held the window for
// seconds when 100,000 were found in order of name.
class FoundModel : public QAbstractTableModel
{
public:
    enum Column
    {
        Number,
        Name,
        Address,
        Telephones,
        ColumnCount
    };

    using QAbstractTableModel::QAbstractTableModel;

private:
    struct Before // the order as a comparison of indexes into m_found
    {
        const FoundModel* model;
        bool operator()(std::size_t left, std::size_t right) const
        {
            return model->before(left, right);
        }
    };

public:
    int rowCount(const QModelIndex& parent = {}) const override
    {
        return parent.isValid() ? 0 : static_cast<int>(m_listed.size());
    }
    int columnCount(const QModelIndex& parent = {}) const override
    {
        return parent.isValid() ? 0 : ColumnCount;
    }
    QVariant data(const QModelIndex& index, int role) const override
    {
        if (!index.isValid()) {
            return {};
        }
        if (role == Qt::TextAlignmentRole && index.column() == Number) {
            return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
        }
        if (role != Qt::DisplayRole) {
            return {};
        }
        const FindPage::Found& found = at(index.row());
        // A cell lays out a bounded part of its value; the record below shows it whole.
        switch (index.column()) {
        case Number:
            return QString::number(found.recordNumber);
        case Name:
            return kit::shownPart(found.organization.Name);
        case Address:
            return kit::shownPart(found.organization.Adress);
        default:
            return kit::shownPart(telephones(found.organization));
        }
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (orientation == Qt::Horizontal && role == Qt::InitialSortOrderRole) {
            return static_cast<int>(Qt::AscendingOrder); // a first click on any column
        }
        if (orientation != Qt::Horizontal || role != Qt::DisplayRole) {
            return QAbstractTableModel::headerData(section, orientation, role);
        }
        static const QStringList titles{QStringLiteral("№"), QStringLiteral("Название"),
                                        QStringLiteral("Адрес"), QStringLiteral("Телефоны")};
        return titles.value(section);
    }

    void sort(int column, Qt::SortOrder order) override
    {
        if (column < 0 || column >= ColumnCount) {
            return;
        }
        reorder([&] {
            m_column = column;
            m_order = order;
            std::sort(m_listed.begin(), m_listed.end(), Before{this});
        });
    }

    void clear()
    {
        beginResetModel();
        m_found.clear();
        m_keys.clear();
        m_listed.clear();
        endResetModel();
    }
    void append(const std::vector<FindPage::Found>& found)
    {
        if (found.empty()) {
            return;
        }
        const std::size_t first = m_found.size();
        beginInsertRows({}, static_cast<int>(first), static_cast<int>(first + found.size()) - 1);
        m_found.insert(m_found.end(), found.begin(), found.end());
        for (const FindPage::Found& one : found) {
            m_keys.push_back({sortKey(one.organization.Name), sortKey(one.organization.Adress),
                              sortKey(telephones(one.organization))});
            m_listed.push_back(m_listed.size());
        }
        endInsertRows();
        // Found in table order: in place already when listed by number, ascending.
        if (m_column != Number || m_order != Qt::AscendingOrder) {
            reorder([&] {
                const auto batch = m_listed.begin() + static_cast<std::ptrdiff_t>(first);
                std::sort(batch, m_listed.end(), Before{this});
                std::inplace_merge(m_listed.begin(), batch, m_listed.end(), Before{this});
            });
        }
    }
    // The organization on the row as listed.
    const FindPage::Found& at(int row) const
    {
        return m_found[m_listed[static_cast<std::size_t>(row)]];
    }

private:
    static QString telephones(const Organization& organization)
    {
        QStringList both{organization.Tel1, organization.Tel2};
        both.removeAll(QString());
        return both.join(QStringLiteral(", "));
    }
    static std::string sortKey(const QString& text)
    {
        std::string key;
        registry::appendNameSortKey(key, text.toStdString());
        return key;
    }

    // Whether the found organization `left` is listed before `right`: by the number's value,
    // or by a text as the registry orders names (ё as е, letter case, legal forms and quotes
    // aside), ties in table order; descending, all the other way round.
    bool before(std::size_t left, std::size_t right) const
    {
        if (m_order == Qt::DescendingOrder) {
            std::swap(left, right);
        }
        if (m_column != Number) {
            const auto key = static_cast<std::size_t>(m_column - Name);
            const std::string& a = m_keys[left][key];
            const std::string& b = m_keys[right][key];
            if (a != b) {
                return a < b;
            }
        }
        return m_found[left].recordNumber < m_found[right].recordNumber;
    }

    // Runs change, which reorders m_listed, as a change of the list's layout: the current row
    // and the selection stay on their organizations.
    template <typename Change> void reorder(Change change)
    {
        emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
        const QModelIndexList persistent = persistentIndexList();
        std::vector<std::size_t> organizations;
        organizations.reserve(static_cast<std::size_t>(persistent.size()));
        for (const QModelIndex& index : persistent) {
            organizations.push_back(m_listed[static_cast<std::size_t>(index.row())]);
        }
        change();
        std::vector<int> rowOf(m_listed.size());
        for (std::size_t row = 0; row < m_listed.size(); ++row) {
            rowOf[m_listed[row]] = static_cast<int>(row);
        }
        QModelIndexList moved;
        moved.reserve(persistent.size());
        for (qsizetype i = 0; i < persistent.size(); ++i) {
            moved << index(rowOf[organizations[static_cast<std::size_t>(i)]],
                           persistent[i].column());
        }
        changePersistentIndexList(persistent, moved);
        emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
    }

    std::vector<FindPage::Found> m_found;                            // in the order found
    std::vector<std::array<std::string, ColumnCount - Name>> m_keys; // name, address, telephones
    std::vector<std::size_t> m_listed; // the rows as listed: indexes into m_found
    int m_column = Number;
    Qt::SortOrder m_order = Qt::AscendingOrder;
};

namespace {

// A line of telephone marks only (digits, spaces, + ( ) - .) is one telephone, its digits
// compared whole; any other line is words, each looked for on its own.
QStringList wordsOf(const QString& line)
{
    static const QRegularExpression telephone(QStringLiteral(R"(^[\d\s+().-]*\d[\d\s+().-]*$)"));
    static const QRegularExpression blanks(QStringLiteral(R"(\s+)"));
    const QString trimmed = line.trimmed();
    if (telephone.match(trimmed).hasMatch()) {
        return {trimmed};
    }
    return trimmed.split(blanks, Qt::SkipEmptyParts);
}

// The most lines of one value the record's box shows.
constexpr qsizetype kShownValueLines = 1000;

// The whole record as find prints it with `full`, under the columns' Russian titles, the
// values in one column (the box's font is fixed-width) and a memo's lines one under another.
// Shown, each line is cut for display and a value's lines are kShownValueLines at most; `cut`
// tells whether anything was left out.
QString recordText(const FindPage::Found& found, bool shown = false, bool* cut = nullptr)
{
    qsizetype width = 0;
    for (const record::FieldRule& field : record::kFields) {
        width = std::max(width, QStringView(field.title).size());
    }
    static const QRegularExpression lineBreak(QStringLiteral("\r\n|\r|\n"));
    QString text = QStringLiteral("Запись №") + QString::number(found.recordNumber) + u'\n';
    for (int position = 0; position < kOrganizationFieldCount; ++position) {
        const QString label = (record::fieldTitle(position) + u':').leftJustified(width + 2);
        const QStringList lines =
            (found.organization.*kOrganizationFields[position]).split(lineBreak);
        const qsizetype count = shown ? std::min(lines.size(), kShownValueLines) : lines.size();
        for (qsizetype i = 0; i < count; ++i) {
            const QString prefix = i == 0 ? label : QString(label.size(), u' ');
            const QString line = shown ? kit::shownPart(lines[i]) : lines[i];
            if (cut && line.size() != lines[i].size()) {
                *cut = true;
            }
            text += line.isEmpty() ? prefix.trimmed() : prefix + line;
            text += u'\n';
        }
        if (count < lines.size()) {
            text += QString(label.size(), u' ') + u'…' + u'\n';
            if (cut) {
                *cut = true;
            }
        }
    }
    return text;
}

} // namespace

FindPage::FindPage(Desk& desk, QWidget* parent)
    : QWidget(parent), m_desk(desk), m_words(new QLineEdit(this)),
      m_find(new QPushButton(QStringLiteral("Найт&и"), this)), m_panel(new TaskPanel(desk, this)),
      m_count(new QLabel(this)), m_model(new FoundModel(this)), m_results(new QTableView(this)),
      m_record(new QPlainTextEdit(this)),
      m_copyWhole(new QPushButton(QStringLiteral("Копировать запись &целиком"), this))
{
    m_words->setPlaceholderText(
        QStringLiteral("Слова из названия, адреса, реквизитов, примечаний или цифры телефона"));
    m_words->setClearButtonEnabled(true);
    setFocusProxy(m_words); // Ctrl+F and the task's letter go straight to typing
    m_count->setTextFormat(Qt::PlainText);
    m_count->setObjectName(QStringLiteral("count"));

    m_results->setModel(m_model);
    m_results->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_results->setSelectionMode(QAbstractItemView::SingleSelection);
    m_results->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_results->verticalHeader()->hide();
    QHeaderView* header = m_results->horizontalHeader();
    header->setStretchLastSection(true);
    // Found in table order, shown so: by number, ascending, until a header is clicked.
    header->setSortIndicator(FoundModel::Number, Qt::AscendingOrder);
    m_results->setSortingEnabled(true);
    // The number's column as narrow as its title and sort mark, or seven digits.
    m_results->setColumnWidth(
        FoundModel::Number,
        std::max(header->sectionSizeHint(FoundModel::Number),
                 m_results->fontMetrics().horizontalAdvance(QStringLiteral("0000000")) + 8));
    // The telephones take what is left: the first of them whole in the window's first size.
    m_results->setColumnWidth(FoundModel::Name, 220);
    m_results->setColumnWidth(FoundModel::Address, 250);
    m_results->setWordWrap(false); // a row a line, what does not fit cut with "…"
    m_record->setReadOnly(true);   // still selectable and copyable
    m_record->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    m_record->setPlaceholderText(QStringLiteral("Щёлкните найденную организацию, чтобы увидеть "
                                                "её запись целиком."));

    auto* line = new QHBoxLayout;
    line->addWidget(m_words, 1);
    line->addWidget(m_find);
    auto* split = new QSplitter(Qt::Vertical, this);
    split->addWidget(m_results);
    split->addWidget(m_record);
    split->setStretchFactor(0, 3);
    split->setStretchFactor(1, 2);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(line);
    layout->addWidget(m_panel);
    layout->addWidget(m_count);
    layout->addWidget(split, 1);
    layout->addWidget(m_copyWhole, 0, Qt::AlignLeft);
    m_copyWhole->setEnabled(false);
    kit::connectEvent(m_copyWhole, &QPushButton::clicked, this, [this] {
        if (const Found* found = foundAt(m_results->currentIndex())) {
            QGuiApplication::clipboard()->setText(recordText(*found));
        }
    });

    kit::connectEvent(m_find, &QPushButton::clicked, this, &FindPage::search);
    kit::connectEvent(m_words, &QLineEdit::returnPressed, this, &FindPage::search);
    kit::connectEvent(m_panel, &TaskPanel::runningChanged, this, [this](bool running) {
        m_words->setReadOnly(running);
        m_find->setEnabled(!running);
        if (!running) {
            m_count->clear(); // the running count; the panel says the last word
        }
    });
    kit::connectEvent(
        m_results->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
        [this](const QModelIndex& current, const QModelIndex&) { showRecord(current); });
    kit::connectEvent(&m_desk, &Desk::registryChanged, this, [this] {
        if (!m_panel->isRunning()) {
            m_model->clear();
            m_record->clear();
            m_copyWhole->setEnabled(false);
            m_count->clear();
        }
    });
}

FindPage::~FindPage()
{
    // Before the page's members go: the search's batches are addressed to them.
    delete m_panel;
}

qsizetype FindPage::foundCount() const
{
    return m_model->rowCount();
}

void FindPage::search()
{
    if (m_panel->isRunning()) {
        return;
    }
    const QStringList words = wordsOf(m_words->text());
    m_model->clear();
    m_record->clear();
    m_copyWhole->setEnabled(false);
    if (words.isEmpty()) {
        m_count->setText(QStringLiteral("Введите слова или цифры телефона."));
        return;
    }
    try {
        [[maybe_unused]] const registry::OrganizationQuery check(words); // says it at once
    } catch (const registry::RegistryError& error) {
        kit::setShownText(m_count, QString::fromUtf8(error.what()));
        return;
    }
    m_count->clear();

    const quint64 search = ++m_search;
    const QPointer<FindPage> self(this);
    m_panel->start(QStringLiteral("Поиск…"), [self, search, words, table = m_desk.tablePath()](
                                                 registry::Progress& progress) {
        // Handed to the interface thread in batches, at most every 50 ms or 1,000 found:
        // one queued call per organization would flood it when most of 100,000 match.
        std::vector<Found> batch;
        qsizetype count = 0;
        QElapsedTimer sinceSent;
        sinceSent.start();
        const auto send = [&] {
            QMetaObject::invokeMethod(
                self.data(),
                [self, search, found = std::move(batch)] {
                    if (self) {
                        kit::runHandler([&] { self->append(search, found); });
                    }
                },
                Qt::QueuedConnection);
            batch = {};
            sinceSent.restart();
        };
        try {
            registry::findOrganizations(
                table, words,
                [&](qint64 recordNumber, const Organization& organization) {
                    batch.push_back({recordNumber, organization});
                    ++count;
                    if (batch.size() >= 1000 || sinceSent.elapsed() >= 50) {
                        send();
                    }
                },
                &progress);
        } catch (const registry::Cancelled&) {
            send(); // what was found before the stop stays listed
            throw;
        }
        send();
        return TaskPanel::Outcome{count == 0 ? QStringLiteral("Ничего не найдено.")
                                             : QStringLiteral("Найдено организаций: %1.")
                                                   .arg(QLocale(QLocale::Russian).toString(count)),
                                  {}};
    });
}

void FindPage::append(quint64 search, const std::vector<Found>& found)
{
    if (search != m_search) {
        return;
    }
    m_model->append(found);
    m_count->setText(
        QStringLiteral("Найдено: %1").arg(QLocale(QLocale::Russian).toString(m_model->rowCount())));
}

const FindPage::Found* FindPage::foundAt(const QModelIndex& shown) const
{
    return shown.isValid() ? &m_model->at(shown.row()) : nullptr;
}

void FindPage::showRecord(const QModelIndex& shown)
{
    const Found* found = foundAt(shown);
    if (!found) {
        m_record->clear();
        m_copyWhole->setEnabled(false);
        return;
    }
    // A value of a million characters on one line would hold the box up for a minute: it shows
    // a bounded part, and the button copies the record whole.
    bool cut = false;
    QString text = recordText(*found, true, &cut);
    if (cut) {
        text += QStringLiteral("\nПоказана часть записи: длинные значения сокращены. Кнопка "
                               "«Копировать запись целиком» копирует её всю.\n");
    }
    m_record->setPlainText(text);
    m_copyWhole->setEnabled(true);
}
