#include "IPCacheManagerDialog.h"

#include "IPCache.h"

#include "common/ZarMsgBox.h"

#include <QApplication>
#include <QDir>
#include <QFileSystemModel>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QSpacerItem>
#include <QSplitter>
#include <QStandardPaths>
#include <QGroupBox>
#include <QTextBrowser>
#include <QTreeView>
#include <QVBoxLayout>

namespace {

const QString CacheItemBlock = QStringLiteral("<p style=\"margin-left: 30px;\">%1</p>");
const QString CacheLineBlock = QStringLiteral("<p style=\"margin-left: 60px;\">%1</p>");

QString CacheGroupLines(const QString& label, bool valid, const QString& project, const QDate& date, const QTime& time)
{
    QString text = CacheItemBlock.arg(label);
    text += CacheLineBlock.arg(QStringLiteral("Project : %1").arg(valid ? project : QStringLiteral("-")));
    text += CacheLineBlock.arg(QStringLiteral("Date : %1").arg(valid ? date.toString(QStringLiteral("ddd MMMM d yy"))
                                                                      : QStringLiteral("-")));
    text += CacheLineBlock.arg(QStringLiteral("Time : %1").arg(valid ? time.toString(QStringLiteral("H:m:s"))
                                                                      : QStringLiteral("-")));
    return text;
}

}  // namespace

IPCacheManagerDialog::IPCacheManagerDialog(QWidget* parent, const QString& cacheRoot) : QDialog(parent)
{
    setObjectName(QStringLiteral("IPCacheManagerDialog"));
    resize(800, 400);
    setWindowTitle(QStringLiteral("IP Cache Manager"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);

    auto* outer = new QVBoxLayout(this);
    outer->setObjectName(QStringLiteral("verticalLayout_2"));
    auto* group = new QGroupBox(QStringLiteral("Cache Status"), this);
    group->setObjectName(QStringLiteral("cacheStatus_groupBox"));
    auto* inner = new QVBoxLayout(group);
    inner->setObjectName(QStringLiteral("verticalLayout"));
    auto* splitter = new QSplitter(Qt::Horizontal, group);
    splitter->setObjectName(QStringLiteral("splitter"));
    tree = new QTreeView(splitter);
    tree->setObjectName(QStringLiteral("dir_treeView"));
    tree->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tree->setDropIndicatorShown(false);
    tree->setSelectionMode(QAbstractItemView::ExtendedSelection);
    tree->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    tree->setHeaderHidden(true);
    browser = new QTextBrowser(splitter);
    browser->setObjectName(QStringLiteral("textBrowser"));
    inner->addWidget(splitter);
    outer->addWidget(group);
    auto* buttons = new QHBoxLayout;
    buttons->setObjectName(QStringLiteral("horizontalLayout"));
    auto* deleteCache = new QPushButton(QStringLiteral("Delete Cache"), this);
    deleteCache->setObjectName(QStringLiteral("deleteCache_pushButton"));
    auto* deleteSelected = new QPushButton(QStringLiteral("Delete Selected"), this);
    deleteSelected->setObjectName(QStringLiteral("deleteSelected_pushButton"));
    auto* close = new QPushButton(QStringLiteral("Close"), this);
    close->setObjectName(QStringLiteral("close_pushButton"));
    buttons->addWidget(deleteCache);
    buttons->addWidget(deleteSelected);
    buttons->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    buttons->addWidget(close);
    outer->addLayout(buttons);
    QMetaObject::connectSlotsByName(this);

    root = cacheRoot.isEmpty() ? QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) +
                                     QStringLiteral("/ipcache/") + QStringLiteral("AMD")
                               : cacheRoot;
    if (!QDir(root).exists())
        QDir().mkpath(root);

    model = new QFileSystemModel(this);
    model->setNameFilters({QStringLiteral("*.edn"), QStringLiteral("*.edf")});
    model->setRootPath(root);
    tree->setModel(model);
    tree->setRootIndex(model->index(root));
    tree->header()->setStretchLastSection(false);
    tree->setColumnWidth(0, 500);
    for (int column = 1; column < model->columnCount(); ++column)
        tree->hideColumn(column);
    connect(tree->selectionModel(), &QItemSelectionModel::currentChanged, this,
            &IPCacheManagerDialog::CurrentModelItemChanged);
    QCoreApplication::processEvents();
    const QModelIndex first = model->index(0, 0, tree->rootIndex());
    if (first.isValid())
        tree->setCurrentIndex(first);
    splitter->setStretchFactor(0, 4);
    splitter->setStretchFactor(1, 6);
}

IPCacheManagerDialog::~IPCacheManagerDialog() = default;

QString IPCacheManagerDialog::NextComponent(QString& rest)
{
    const int slash = rest.indexOf(QLatin1Char('/'));
    const QString component = slash < 0 ? rest : rest.left(slash);
    rest = slash < 0 ? QString() : rest.mid(slash + 1);
    return component;
}

int IPCacheManagerDialog::ClassifyPath(const QString& path)
{
    selectedPath.clear();
    kind = -1;
    vivadoVersion.clear();
    part.clear();
    third.clear();
    // Only paths below the root (not merely containing its text) count.
    if (!path.startsWith(root + QLatin1Char('/')))
        return kind;
    selectedPath = path;
    QString rest = path.mid(root.size() + 1);
    vivadoVersion = NextComponent(rest);
    if (rest.isEmpty())
        return kind = 0;
    part = NextComponent(rest);
    if (rest.isEmpty())
        return kind = 1;
    third = NextComponent(rest);
    if (third.startsWith(QLatin1String("ip"))) {
        if (rest.isEmpty())
            return kind = 2;
        NextComponent(rest);
        return kind = rest.isEmpty() ? 3 : 4;
    }
    if (third == QLatin1String("rams")) {
        if (rest.isEmpty())
            return kind = 5;
        const QString fourth = NextComponent(rest);
        const bool inside = !rest.isEmpty();
        if (fourth == QLatin1String("local"))
            kind = inside ? 7 : 6;
        else if (fourth == QLatin1String("ptr"))
            kind = inside ? 9 : 8;
        else if (fourth == QLatin1String("sfp"))
            kind = inside ? 11 : 10;
    }
    return kind;
}

QString IPCacheManagerDialog::FirstNetlistIn(const QString& folder)
{
    const QStringList files =
        QDir(folder).entryList({QStringLiteral("*.edf")}, QDir::Files | QDir::NoDotAndDotDot, QDir::Unsorted);
    return files.isEmpty() ? QString() : QStringLiteral("%1/%2").arg(folder, files.first());
}

QString IPCacheManagerDialog::InformationBlock(const QString& title) const
{
    const IpCacheFileInfo info = IpCacheFileInfo::ReadFor(selectedPath);
    QString text = QStringLiteral("<p><strong>%1 Information</strong></p>").arg(title);
    text += CacheGroupLines(QStringLiteral("Creation"), info.creationValid, info.creationProject, info.creationDate,
                            info.creationTime);
    text += CacheGroupLines(QStringLiteral("Access"), info.accessValid, info.accessProject, info.accessDate,
                            info.accessTime);
    return text;
}

QString IPCacheManagerDialog::RamBlock() const
{
    const QString label = kind <= 7 ? QStringLiteral("Local RAM")
                          : kind <= 9 ? QStringLiteral("Pointer RAM")
                                      : QStringLiteral("SFP RAM");
    if (kind == 7 || kind == 9 || kind == 11)
        return InformationBlock(label);
    const int count =
        QDir(selectedPath).entryList({QStringLiteral("*.edn")}, QDir::Files | QDir::NoDotAndDotDot).size();
    return QStringLiteral("<p><strong>%1 Information</strong></p>").arg(label) +
           CacheItemBlock.arg(QStringLiteral("RAM count : %1").arg(count));
}

QString IPCacheManagerDialog::Page() const
{
    if (kind < 0)
        return QStringLiteral("<p><strong>Invalid Cache Path</strong></p>");
    QString text = QStringLiteral("<p><strong>Vivado Version</strong></p>") +
                   CacheItemBlock.arg(QStringLiteral("The target Vivado version %1").arg(vivadoVersion));
    if (kind >= 1)
        text += QStringLiteral("<p><strong>AMD Part</strong></p>") +
                CacheItemBlock.arg(QStringLiteral("The target AMD part is %1").arg(part));
    if (kind >= 2 && third.startsWith(QLatin1String("ip"))) {
        text += QStringLiteral("<p><strong>IP Folder</strong></p>") +
                CacheItemBlock.arg(QStringLiteral("This folder contains generated %1s.").arg(QStringLiteral("Zarnith IP")));
        if (kind != 2)
            text += InformationBlock(QStringLiteral("Zarnith IP"));
    } else if (kind >= 2) {
        text += QStringLiteral("<p><strong>RAM Folder</strong></p>") +
                CacheItemBlock.arg(QStringLiteral("This folder contains generated RAMs."));
        if (kind != 5)
            text += RamBlock();
    }
    return text;
}

void IPCacheManagerDialog::CurrentModelItemChanged(const QModelIndex& current, const QModelIndex& previous)
{
    Q_UNUSED(previous)
    const QString path = model->filePath(current);
    ClassifyPath(path);
    if (kind == 3) {
        const QString netlist = FirstNetlistIn(path);
        if (!netlist.isEmpty())
            ClassifyPath(netlist);
    }
    browser->setHtml(Page());
}

void IPCacheManagerDialog::on_deleteCache_pushButton_clicked()
{
    if (ZarMsgBox::question(this, QStringLiteral("Confirm Delete"),
                            QStringLiteral("Are you sure you want to completely delete the IP cache?"),
                            QMessageBox::Yes | QMessageBox::No, QMessageBox::NoButton) != QMessageBox::Yes)
        return;
    for (const QString& name : QDir(root).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Unsorted))
        QDir(QStringLiteral("%1/%2").arg(root, name)).removeRecursively();
}

void IPCacheManagerDialog::on_deleteSelected_pushButton_clicked()
{
    QStringList paths;
    for (const QModelIndex& index : tree->selectionModel()->selectedIndexes()) {
        const QString path = model->filePath(index);
        if (!paths.contains(path))
            paths << path;
    }
    if (paths.isEmpty())
        return;
    QString text = QStringLiteral("Are you sure you want to delete following items:\n\n");
    for (const QString& path : paths)
        text += QStringLiteral("%1\n").arg(path.startsWith(root + QLatin1Char('/')) ? path.mid(root.size() + 1) : path);
    text += QLatin1Char('\n');
    if (ZarMsgBox::question(this, QStringLiteral("Confirm Delete"), text, QMessageBox::Yes | QMessageBox::No,
                            QMessageBox::NoButton) == QMessageBox::Yes)
        DeleteItems(paths);
}

void IPCacheManagerDialog::on_close_pushButton_clicked()
{
    close();
}

void IPCacheManagerDialog::DeleteItems(const QStringList& paths)
{
    for (const QString& path : paths) {
        const QFileInfo info(path);
        if (!info.exists())
            continue;
        // Nothing outside the cache is ever removed.
        if (ClassifyPath(path) < 0)
            continue;
        if (kind == 4 && info.isFile()) {
            // A file of a stored core stands for the whole core.
            QDir(path.left(path.lastIndexOf(QLatin1Char('/')))).removeRecursively();
        } else if (kind == 7 || kind == 9 || kind == 11) {
            DeleteRamFile(path);
        } else if (info.isDir()) {
            QDir(path).removeRecursively();
        } else {
            QFile::remove(path);
        }
    }
}

void IPCacheManagerDialog::DeleteRamFile(const QString& path)
{
    const int slash = path.lastIndexOf(QLatin1Char('/'));
    const QString folder = path.left(slash);
    QString name = path.mid(slash + 1);
    if (name.startsWith(QLatin1Char('.')))
        name.remove(0, 1);
    const int edn = name.lastIndexOf(QLatin1String(".edn"));
    if (edn >= 0)
        name.truncate(edn);
    QFile::remove(QStringLiteral("%1/%2.edn").arg(folder, name));
    QFile::remove(QStringLiteral("%1/.%2.info").arg(folder, name));
}
