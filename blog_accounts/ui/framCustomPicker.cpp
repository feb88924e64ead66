/*
 * Builds a read-only grid over a small table for pickers that bring their own fields and rows. The
 * constructor ties table, cursor, model and view together; from then on a change of the view's
 * current row moves the cursor, and CurrentId reads through it. Mouse events of the viewport pass
 * through eventFilter, which turns a left press on the link column into OnLinkClick with the
 * subclass's LinkAddress. Both callbacks may be left unset.
 */
#include "blog_accounts/ui/framCustomPicker.h"

#include "platform/data/DataCursor.h"
#include "platform/data/DataTable.h"
#include "platform/data/DataTableModel.h"

#include <QEvent>
#include <QHeaderView>
#include <QMouseEvent>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QVBoxLayout>

namespace {

// Link cells: blue and underlined.
class LinkDelegate : public QStyledItemDelegate {
public:
    LinkDelegate(int column, bool centre, QObject* parent) : QStyledItemDelegate(parent), m_column(column), m_centre(centre) {}

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        if (index.column() != m_column)
            return;
        option->font.setUnderline(true);
        option->palette.setColor(QPalette::Text, QColor(0, 0, 255));
        // The selected row draws with this colour, so the link stays blue there too.
        option->palette.setColor(QPalette::HighlightedText, QColor(0, 0, 255));
        if (m_centre)
            option->displayAlignment = Qt::AlignCenter;
    }

private:
    int m_column;
    bool m_centre;
};

} // namespace

TframCustomPicker::TframCustomPicker(QWidget* parent, std::vector<pv::DataField> fields, const QString& linkField,
                                     bool centreLink)
    : QWidget(parent)
{
    // Id stays in the table for CurrentId but gets no column, so columns count from the shown
    // fields: with Id, ServerName and Homepage, the link field Homepage is column 1. The names are
    // collected before fields is moved away.
    QStringList shown;
    for (const pv::DataField& f : fields)
        if (f.name != QLatin1String("Id"))
            shown << f.name;
    m_table = pv::DataTable::create(std::move(fields));
    m_cursor = std::make_unique<pv::DataCursor>(m_table);
    m_model = new pv::DataTableModel(*m_cursor, shown, this);
    m_linkColumn = int(shown.indexOf(linkField));

    grid = new QTableView(this);
    grid->setObjectName(QStringLiteral("grid"));
    grid->setModel(m_model);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    grid->setShowGrid(false);
    grid->setAlternatingRowColors(true);
    grid->verticalHeader()->hide();
    grid->setWordWrap(false);
    grid->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    // Column 0 keeps its stretch even when it is the link; -1 means that linkField is not among
    // the shown fields.
    if (m_linkColumn > 0)
        grid->horizontalHeader()->setSectionResizeMode(m_linkColumn, QHeaderView::ResizeToContents);
    grid->horizontalHeader()->setHighlightSections(false);
    grid->setItemDelegate(new LinkDelegate(m_linkColumn, centreLink, grid));
    // Without tracking, moves arrive only while a button is held, and the hand cursor would not
    // follow the pointer.
    grid->setMouseTracking(true);
    // Mouse events go to the viewport and focus events to the grid itself, so both are watched.
    grid->viewport()->installEventFilter(this);
    grid->installEventFilter(this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(grid);

    connect(grid->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this](const QModelIndex& current) {
        if (current.isValid())
            m_cursor->setPosition(current.row());
        grid->viewport()->update();
    });
    connect(grid, &QTableView::doubleClicked, this, [this](const QModelIndex& index) {
        if (index.isValid() && OnSelect)
            OnSelect();
    });
}

TframCustomPicker::~TframCustomPicker()
{
    // The view lets go of the rows before the data set goes.
    grid->setModel(nullptr);
    m_table->emptyTable();
}

void TframCustomPicker::fillRows(const std::vector<std::vector<QVariant>>& rows)
{
    m_table->beginUpdate();
    m_table->emptyTable();
    for (const auto& row : rows) {
        std::vector<pv::DataValue> values;
        for (const QVariant& v : row)
            values.push_back(pv::DataValue::fromVariant(v));
        m_table->appendRow(std::move(values));
    }
    m_table->endUpdate();
    // With the signals blocked, the handler that moves the cursor does not run, so cursor and view
    // are each set to the first row here.
    const QSignalBlocker block(grid->selectionModel());
    m_cursor->first();
    if (m_model->rowCount() > 0)
        grid->setCurrentIndex(m_model->index(0, 0));
}

void TframCustomPicker::FocusGrid()
{
    grid->setFocus();
    grid->viewport()->update();
}

int TframCustomPicker::CurrentId() const
{
    return m_cursor->isEmpty() ? 0 : int(m_cursor->asInteger(QStringLiteral("Id")));
}

int TframCustomPicker::RowCount() const
{
    return m_model->rowCount();
}

bool TframCustomPicker::SetCurrentRow(int row)
{
    if (row < 0 || row >= m_model->rowCount())
        return false;
    // The cursor follows through currentRowChanged.
    grid->setCurrentIndex(m_model->index(row, 0));
    return true;
}

bool TframCustomPicker::isLinkCell(const QPoint& pos) const
{
    const QModelIndex index = grid->indexAt(pos);
    // An invalid index has column -1, which would equal m_linkColumn when there is no link column.
    return index.isValid() && index.column() == m_linkColumn;
}

bool TframCustomPicker::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == grid && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut))
        grid->viewport()->update();
    if (watched != grid->viewport())
        return QWidget::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::MouseMove: {
        const auto* e = static_cast<QMouseEvent*>(event);
        grid->viewport()->setCursor(isLinkCell(e->position().toPoint()) ? Qt::PointingHandCursor : Qt::ArrowCursor);
        break;
    }
    case QEvent::Leave:
        grid->viewport()->setCursor(Qt::ArrowCursor);
        break;
    case QEvent::MouseButtonPress: {
        const auto* e = static_cast<QMouseEvent*>(event);
        const QPoint pos = e->position().toPoint();
        if (e->button() == Qt::LeftButton && isLinkCell(pos)) {
            // The pressed row becomes current first, because LinkAddress reads the current row and
            // not the pressed position.
            grid->setCurrentIndex(grid->indexAt(pos));
            if (OnLinkClick)
                OnLinkClick(LinkAddress());
            // The press is used up here and does not reach the view's own handling.
            return true;
        }
        break;
    }
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}
