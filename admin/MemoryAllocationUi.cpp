#include "MemoryAllocationUi.h"

#include "MemoryAllocationDialogs.h"
#include "MemoryAllocationGraph.h"

#include "common/RegularFile.h"
#include "common/XmlDomText.h"
#include "common/XmlNesting.h"
#include "common/ZarMsgBox.h"
#include "common/ZarSaveFile.h"
#include "unitclient/MemoryDistributor.h"

#include "ui_MemoryAllocationUi.h"

#include <QDomDocument>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>

namespace {

// A memory configuration names a few memories: no file of one comes near
// this.
constexpr qint64 MaxMemoryConfigBytes = qint64(16) * 1024 * 1024;

const QString FileId = QStringLiteral("54d86e18-1201-11ec-82a8-0242ac130003");
const QString Suffix = QStringLiteral("mcfg");

QString FileFilter()
{
    return QStringLiteral("Memory Configuration File (*.%1);;All files (*)").arg(Suffix);
}

const QString FileCaption = QStringLiteral("Select Memory Configuration File");

}  // namespace

MemoryAllocationUi::MemoryAllocationUi(QWidget* parent) : QWidget(parent), ui(new Ui::MemoryAllocationUi)
{
    ui->setupUi(this);
    const int widths[] = {200, 100, 100, 100};
    for (int column = 0; column < 4; ++column)
        ui->tableWidget->SetColumnWidth(column, ZarColumnSetting{widths[column], false});

    graph = new MemoryAllocationGraph(ui->status_groupBox);
    graph->setObjectName(QStringLiteral("graph_widget"));
    ui->status_verticalLayout->insertWidget(1, graph);

    auto* actions = new QGroupBox(QStringLiteral("Actions"), this);
    actions->setObjectName(QStringLiteral("actions_groupBox"));
    auto* row = new QHBoxLayout(actions);
    const auto button = [actions, row](const char* name, const QString& text) {
        auto* b = new QPushButton(text, actions);
        b->setObjectName(QLatin1String(name));
        b->setAutoDefault(false);
        row->addWidget(b);
        return b;
    };
    QPushButton* distribute = button("distribute_pushButton", QStringLiteral("Distribute"));
    QPushButton* resize = button("resize_pushButton", QStringLiteral("Resize"));
    row->addStretch();
    QPushButton* save = button("save_pushButton", QStringLiteral("Save Configuration"));
    QPushButton* load = button("load_pushButton", QStringLiteral("Load Configuration"));
    ui->verticalLayout->addWidget(actions);

    connect(distribute, &QPushButton::clicked, this, &MemoryAllocationUi::on_distribute_pushButton_clicked);
    connect(resize, &QPushButton::clicked, this, &MemoryAllocationUi::on_resize_pushButton_clicked);
    connect(save, &QPushButton::clicked, this, &MemoryAllocationUi::on_save_pushButton_clicked);
    connect(load, &QPushButton::clicked, this, &MemoryAllocationUi::on_load_pushButton_clicked);
    connect(graph, &MemoryAllocationGraph::ItemChanged, this, &MemoryAllocationUi::GraphItemChanged);
    connect(ui->tableWidget, &QTableWidget::currentCellChanged, this, &MemoryAllocationUi::CurrentCellChanged);
    connect(this, &MemoryAllocationUi::ItemChanged, graph, &MemoryAllocationGraph::TableItemChanged);
}

MemoryAllocationUi::~MemoryAllocationUi()
{
    delete ui;
}

int MemoryAllocationUi::FreeMemory() const
{
    // 32-bit arithmetic that wraps rather than overflows.
    quint32 free = quint32(totalMemory);
    for (const MemoryAllocationEntry& entry : entries)
        free -= entry.Size();
    return qint32(free);
}

void MemoryAllocationUi::Refresh()
{
    ui->totalMemory_label->setText(QStringLiteral(": %1 MBytes").arg(totalMemory));
    const int free = FreeMemory();
    ui->freeMemory_label->setText(
        QStringLiteral(": %1 %2").arg(free).arg(free <= 1 ? QStringLiteral("MByte") : QStringLiteral("MBytes")));
    graph->SetData(totalMemory, entries);

    ZarTableWidget* table = ui->tableWidget;
    table->setRowCount(entries.size());
    const int centre = Qt::AlignHCenter | Qt::AlignVCenter;
    for (int row = 0; row < entries.size(); ++row) {
        const MemoryAllocationEntry& entry = entries.at(row);
        const QString texts[] = {entry.Name(), QString::number(entry.ProbeCount()), QString::number(entry.Size()),
                                 QString::number(entry.MaxSamples())};
        for (int column = 0; column < 4; ++column) {
            table->SetItem(row, column, texts[column], centre);
            if (QTableWidgetItem* item = table->item(row, column))
                item->setToolTip(texts[column]);
        }
    }
}

void MemoryAllocationUi::showEvent(QShowEvent* event)
{
    Refresh();
    QWidget::showEvent(event);
}

void MemoryAllocationUi::GraphItemChanged(int itemIndex)
{
    if (itemIndex != -1)
        ui->tableWidget->selectRow(itemIndex);
}

void MemoryAllocationUi::CurrentCellChanged(int currentRow, int, int previousRow, int)
{
    if (currentRow != previousRow)
        Q_EMIT ItemChanged(currentRow);
}

void MemoryAllocationUi::on_distribute_pushButton_clicked()
{
    DistributeEvenlyDialog dialog(this);
    dialog.exec();
    MemoryDistributor distributor(quint32(totalMemory), &entries);
    if (dialog.BySize())
        distributor.DistributeBySize();
    else if (dialog.BySamples())
        distributor.DistributeBySamples();
    else
        return;
    Refresh();
}

void MemoryAllocationUi::on_resize_pushButton_clicked()
{
    const int row = ui->tableWidget->currentRow();
    if (row < 0 || row >= entries.size())
        return;
    ResizeMemoryDialog dialog(this);
    dialog.SetAvailableMemory(FreeMemory());
    dialog.SetCurrentSize(int(entries.at(row).Size()));
    dialog.exec();
    if (dialog.Applied())
        entries[row].SetSize(quint32(dialog.NewSize()));
    Refresh();
}

QString MemoryAllocationUi::WithSuffix(const QString& path)
{
    return QFileInfo(path).suffix() == Suffix ? path : path + QStringLiteral(".%1").arg(Suffix);
}

void MemoryAllocationUi::ReportFailure(ZarRes& res)
{
    if (!res.HasError())
        return;
    ZarMsgBox::critical(this, res.MessagesText(true));
}

void MemoryAllocationUi::on_save_pushButton_clicked()
{
    const QString path = QFileDialog::getSaveFileName(this, FileCaption, QString(), FileFilter());
    if (path.isEmpty())
        return;
    ZarRes res = SaveConfiguration(WithSuffix(path));
    ReportFailure(res);
}

void MemoryAllocationUi::on_load_pushButton_clicked()
{
    const QString path = QFileDialog::getOpenFileName(this, FileCaption, QString(), FileFilter());
    if (path.isEmpty())
        return;
    ZarRes res = LoadConfiguration(path);
    ReportFailure(res);
}

ZarRes MemoryAllocationUi::SaveConfiguration(const QString& path)
{
    ZarRes res;
    QDomDocument document(QStringLiteral("HwUnits"));
    QDomElement root = document.createElement(QStringLiteral("Root"));
    root.setAttribute(QStringLiteral("id"), FileId);
    document.appendChild(root);
    QDomElement memory = document.createElement(QStringLiteral("Memory"));
    memory.setAttribute(QStringLiteral("memorySize"), totalMemory);
    QStringList sizes;
    for (const MemoryAllocationEntry& entry : entries)
        sizes << QString::number(entry.Size());
    memory.setAttribute(QStringLiteral("segments"), sizes.join(QLatin1Char(',')));
    root.appendChild(memory);

    // Written beside the target and renamed when complete: a failed write
    // leaves an earlier file as it was.
    ZarSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        res.AddError(0x90020003u, QStringLiteral("Failed to open memory configuration file %1 for write.").arg(path));
        return res;
    }
    file.write(XmlDomBytes(document, 1));
    QString why;
    if (!file.Commit(&why))
        res.AddError(0x90020004u,
                     QStringLiteral("Failed to write to memory configuration file %1.\n%2").arg(path, why));
    return res;
}

ZarRes MemoryAllocationUi::LoadConfiguration(const QString& path)
{
    ZarRes res;
    // Nothing to load where there is no file; what is there must be a
    // regular file of a configuration's size (a device reads without end, a
    // pipe holds the open).
    if (!QFileInfo::exists(path))
        return res;
    QByteArray bytes;
    QString why;
    if (!ZarReadRegularFile(path, MaxMemoryConfigBytes, &bytes, &why)) {
        res.AddError(0x90020005u,
                     ZarWithReason(QStringLiteral("Failed to open memory configuration file %1 for read.").arg(path),
                                   why));
        return res;
    }
    QDomDocument document;
    if (!ParseXmlWithinNesting(bytes, &document)) {
        document.clear();
        res.AddError(0x90020005u, QStringLiteral("Failed to open memory configuration file %1 for read.").arg(path));
    }
    const QDomElement root = document.documentElement();
    if (root.attribute(QStringLiteral("id")) != FileId) {
        res.AddErrorCode(0x90020006u);
        return res;
    }
    // Every accepted element is applied to a copy; the panel takes it only
    // when the whole file was accepted, so a failed load changes nothing.
    MemoryAllocationEntries loaded = entries;
    for (QDomElement child = root.firstChildElement(); !child.isNull() && !res.HasError();
         child = child.nextSiblingElement()) {
        if (child.tagName() != QLatin1String("Memory"))
            continue;
        const int memorySize = child.attribute(QStringLiteral("memorySize"), QStringLiteral("0")).toInt();
        const QStringList segments =
            child.attribute(QStringLiteral("segments")).split(QLatin1Char(','), Qt::SkipEmptyParts);
        bool accepted = memorySize == totalMemory && segments.size() == loaded.size();
        QList<int> sizes;
        for (const QString& segment : segments) {
            bool ok = false;
            const int size = segment.toInt(&ok);
            accepted = accepted && ok && size >= 1 && size <= totalMemory;
            sizes << size;
        }
        if (!accepted) {
            res.AddError(0x90020007u, QStringLiteral("Memory configuration file mismatch.\n\n"
                                                         "The total memory size doesn't match,\n"
                                                         "or the number of capture units doesn't match,\n"
                                                         "or the defined sizes are out of range."));
            break;
        }
        for (int i = 0; i < sizes.size(); ++i)
            loaded[i].SetSize(quint32(sizes.at(i)));
    }
    if (!res.HasError()) {
        entries = loaded;
        Refresh();
    }
    return res;
}
