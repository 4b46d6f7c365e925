#include "IbertWidget.h"

#include "AdminCommands.h"
#include "AdminIcons.h"
#include "AdminWait.h"
#include "PollIbert.h"

#include "common/ZarTableWidget.h"
#include "unitclient/DcCfg.h"
#include "unitclient/DcCmd.h"
#include "unitclient/DcCmdEmit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QThread>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>

#include <memory>

namespace {

const QString StartText = QStringLiteral("Start");
const QString StopText = QStringLiteral("Stop");

struct ColumnLayout
{
    const char* header;
    int width;
    bool fixed;
};

const ColumnLayout Columns[IbertWidget::ColumnCount] = {
    {"Name", 100, false},      {"Locked", 50, false},      {"Bits", 100, false},          {"Errors", 100, false},
    {"BER", 100, false},       {"BER Reset", 100, false},  {"PRBS Type", 100, false},     {"Inject Error", 100, false},
    {"Eye Scan", 100, false},  {"Resolution", 100, false}, {"DFE", 50, true},             {"Tx Reset", 100, false},
    {"Rx Reset", 100, false},  {"TxDiffCtrl", 100, true},  {"Swap Polarity", 100, true},
};

}  // namespace

IbertWidget::IbertWidget(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("IbertWidget"));
    setWindowTitle(QStringLiteral("Form"));
    resize(1472, 200);
    auto* layout = new QVBoxLayout(this);
    layout->setObjectName(QStringLiteral("verticalLayout"));
    table = new ZarTableWidget(this);
    table->setObjectName(QStringLiteral("tableWidget"));
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setFocusPolicy(Qt::NoFocus);
    table->setSelectionMode(QAbstractItemView::NoSelection);
    table->setColumnCount(ColumnCount);
    QStringList headers;
    for (const ColumnLayout& column : Columns)
        headers << QLatin1String(column.header);
    table->setHorizontalHeaderLabels(headers);
    table->verticalHeader()->hide();
    for (int column = 0; column < ColumnCount; ++column)
        table->SetColumnWidth(column, ZarColumnSetting{Columns[column].width, Columns[column].fixed});
    layout->addWidget(table);

    prbsNames = QStringList{QStringLiteral("PRBS 7-bit"),    QStringLiteral("PRBS 9-bit"),
                            QStringLiteral("PRBS 15-bit"),   QStringLiteral("PRBS 23-bit"),
                            QStringLiteral("PRBS 31-bit"),   QStringLiteral("PRBS Square 2"),
                            QStringLiteral("PRBS Square N")};
    resolutionNames = QStringList{QStringLiteral("Low"), QStringLiteral("High")};
    polarityNames = QStringList{QStringLiteral("No swap"), QStringLiteral("Swap Tx"), QStringLiteral("Swap Rx"),
                                QStringLiteral("Swap Tx & Rx")};

    // The Link row acts on every channel.
    table->setRowCount(1);
    table->SetItem(0, NameColumn, QStringLiteral("Link"));
    const auto button = [this](int column, const QString& text, void (IbertWidget::*slot)()) {
        auto* b = new QPushButton(text, table);
        connect(b, &QPushButton::clicked, this, slot);
        table->setCellWidget(0, column, b);
    };
    button(BerResetColumn, QStringLiteral("Reset"), &IbertWidget::ResetClicked);
    button(InjectColumn, QStringLiteral("Inject"), &IbertWidget::InjectErrorClicked);
    button(EyeScanColumn, StartText, &IbertWidget::EyeScanClicked);
    button(TxResetColumn, QStringLiteral("Reset"), &IbertWidget::ResetClicked);
    button(RxResetColumn, QStringLiteral("Reset"), &IbertWidget::ResetClicked);

    poller = new PollIbert;
    connect(poller, &PollIbert::DcCmdSignal, this, &IbertWidget::DcCmdSignal);
    connect(poller, &PollIbert::UpdateIbert, this, &IbertWidget::UpdateIbert);
}

IbertWidget::~IbertWidget()
{
    Shutdown();
}

void IbertWidget::SetLink(DcCfgLink* target)
{
    link = target;
    poller->SetLink(target);
}

void IbertWidget::SetSession(DcCfgSession* connected)
{
    session = connected;
}

void IbertWidget::SetChannels(const QList<quint8>& channelNumbers)
{
    channels = channelNumbers;
    table->setRowCount(1 + channels.size());
    for (int n = 0; n < channels.size(); ++n) {
        const int row = n + 1;
        table->SetItem(row, NameColumn, QStringLiteral("   Channel %1").arg(int(channels.at(n)) + 1));
        table->SetCellPixmap(row, LockedColumn, QPixmap(AdminIcons::Red), AdminIcons::CircleFactor);
        for (int column : {BitsColumn, ErrorsColumn, BerColumn})
            table->SetItem(row, column, QStringLiteral("-"), Qt::AlignCenter);
        const auto button = [this, row](int column, const QString& text, void (IbertWidget::*slot)()) {
            auto* b = new QPushButton(text, table);
            connect(b, &QPushButton::clicked, this, slot);
            table->setCellWidget(row, column, b);
        };
        const auto combo = [this, row](int column, const QStringList& items) {
            auto* box = new QComboBox(table);
            for (const QString& item : items)
                box->addItem(QIcon(), item);
            table->setCellWidget(row, column, box);
            return box;
        };
        button(BerResetColumn, QStringLiteral("Reset"), &IbertWidget::ResetClicked);
        button(InjectColumn, QStringLiteral("Inject"), &IbertWidget::InjectErrorClicked);
        button(EyeScanColumn, StartText, &IbertWidget::EyeScanClicked);
        button(TxResetColumn, QStringLiteral("Reset"), &IbertWidget::ResetClicked);
        button(RxResetColumn, QStringLiteral("Reset"), &IbertWidget::ResetClicked);
        QComboBox* prbs = combo(PrbsColumn, prbsNames);
        QComboBox* resolution = combo(ResolutionColumn, resolutionNames);
        QStringList swings;
        for (int value : txDiffCtrlValues)
            swings << QStringLiteral("%1 mV").arg(value);
        QComboBox* swing = combo(TxDiffCtrlColumn, swings);
        swing->setCurrentText(QStringLiteral("%1 mV").arg(txDiffCtrlDefault));
        QComboBox* polarity = combo(PolarityColumn, polarityNames);

        auto* dfeCell = new QWidget(table);
        auto* dfeLayout = new QHBoxLayout(dfeCell);
        dfeLayout->setContentsMargins(0, 0, 0, 0);
        auto* dfe = new QCheckBox(dfeCell);
        dfe->setChecked(true);
        dfe->setEnabled(false);
        dfeLayout->addStretch();
        dfeLayout->addWidget(dfe);
        dfeLayout->addStretch();
        table->setCellWidget(row, DfeColumn, dfeCell);
        connect(dfe, &QCheckBox::clicked, this, &IbertWidget::DfeClicked);

        // Connected only now, so that building the row sends nothing.
        connect(prbs, qOverload<int>(&QComboBox::currentIndexChanged), this, &IbertWidget::PrbsTypeIndexChanged);
        connect(resolution, qOverload<int>(&QComboBox::currentIndexChanged), this,
                &IbertWidget::EyeScanResolutionIndexChanged);
        connect(swing, qOverload<int>(&QComboBox::currentIndexChanged), this, &IbertWidget::TxDiffCtrlIndexChanged);
        connect(polarity, qOverload<int>(&QComboBox::currentIndexChanged), this,
                &IbertWidget::SwapPolarityIndexChanged);
    }
}

bool IbertWidget::SenderCell(int& row, int& column) const
{
    const QObject* widget = sender();
    if (!widget)
        return false;
    // The DFE box sits inside a plain cell widget.
    if (widget->parent() && widget->parent() != table && widget->parent() != table->viewport())
        widget = widget->parent();
    for (int r = 0; r < table->rowCount(); ++r) {
        for (int c = 0; c < table->columnCount(); ++c) {
            if (table->cellWidget(r, c) == widget) {
                row = r;
                column = c;
                return true;
            }
        }
    }
    return false;
}

QString IbertWidget::ButtonText(int row, int column) const
{
    auto* b = qobject_cast<QPushButton*>(table->cellWidget(row, column));
    return b ? b->text() : QString();
}

void IbertWidget::SetButtonText(int row, int column, const QString& text)
{
    if (auto* b = qobject_cast<QPushButton*>(table->cellWidget(row, column)))
        b->setText(text);
}

int IbertWidget::IndexOfComboText(int row, int column) const
{
    auto* box = qobject_cast<QComboBox*>(table->cellWidget(row, column));
    return box ? box->currentIndex() : 0;
}

DsIbertChannelCfg IbertWidget::FillChannelCfg(int channelIndex, const Flags& flags) const
{
    const int row = channelIndex + 1;
    DsIbertChannelCfg cfg;
    cfg.channelIndex = quint32(channelIndex);
    cfg.resetStats = flags.resetStats;
    cfg.prbsType = IndexOfComboText(row, PrbsColumn);
    const int swing = IndexOfComboText(row, TxDiffCtrlColumn);
    cfg.txDiffCtrl = swing >= 0 && swing < txDiffCtrlValues.size() ? quint32(txDiffCtrlValues.at(swing)) : 0;
    cfg.dfeEnable = true;
    if (QWidget* cell = table->cellWidget(row, DfeColumn))
        if (auto* dfe = cell->findChild<QCheckBox*>())
            cfg.dfeEnable = dfe->isChecked();
    auto* polarity = qobject_cast<QComboBox*>(table->cellWidget(row, PolarityColumn));
    const QString swap = polarity ? polarity->currentText() : QString();
    cfg.rxInvPolarity = swap.contains(QLatin1String("Rx"));
    cfg.txInvPolarity = swap.contains(QLatin1String("Tx"));
    cfg.txReset = flags.txReset;
    cfg.rxReset = flags.rxReset;
    cfg.txInjectError = flags.txInjectError;
    return cfg;
}

ZarRes IbertWidget::Send(DcCmd* cmd)
{
    // Sent from this thread or a pool thread; the command passes through the
    // GUI thread on its way to the unit interface.
    return AdminCommands::SendAndWait(this, &IbertWidget::DcCmdSignal, cmd, QThread::currentThread() == thread());
}

ZarRes IbertWidget::ConfigChannel(int channelIndex, const Flags& flags)
{
    auto* cmd = new DcCmdIbert;
    cmd->link = link;
    cmd->config = std::make_unique<DsCmdConfigIbert>();
    cmd->config->linkUuid = link ? link->uuid : 0;
    cmd->config->channels.insert(channelIndex, FillChannelCfg(channelIndex, flags));
    return Send(cmd);
}

ZarRes IbertWidget::ConfigAllChannels(const Flags& flags)
{
    auto* cmd = new DcCmdIbert;
    cmd->link = link;
    cmd->config = std::make_unique<DsCmdConfigIbert>();
    cmd->config->linkUuid = link ? link->uuid : 0;
    for (int n = 0; n < channels.size(); ++n)
        cmd->config->channels.insert(n, FillChannelCfg(n, flags));
    return Send(cmd);
}

ZarRes IbertWidget::ControlIbert(bool start, bool stop)
{
    auto* cmd = new DcCmdIbert;
    cmd->link = link;
    cmd->control = std::make_unique<DsCmdControlIbert>();
    cmd->control->linkUuid = link ? link->uuid : 0;
    for (int n = 0; n < channels.size(); ++n)
        cmd->control->control.channels << n;
    cmd->control->control.start = start && !stop;
    cmd->control->control.stop = stop && !start;
    cmd->control->control.restart = start && stop;
    return Send(cmd);
}

void IbertWidget::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (!shutDown && starting.isFinished())
        starting = QtConcurrent::run([this] { StartIbert(); });
}

ZarRes IbertWidget::StartIbert()
{
    ZarRes res = ConfigAllChannels(Flags());
    if (!res.HasError())
        res.AddMessages(ControlIbert(true, false));
    if (!res.HasError()) {
        Flags reset;
        reset.resetStats = true;
        res.AddMessages(ConfigAllChannels(reset));
    }
    if (!res.HasError()) {
        QMetaObject::invokeMethod(this, [this] {
            if (!shutDown)
                poller->Start();
        });
    } else {
        // The closing line carries no code of its own.
        Q_EMIT Log(res.MessagesText(false) + QStringLiteral("\nFailed to start IBERT."), ZarLog::Error, true);
    }
    return res;
}

void IbertWidget::ResetClicked()
{
    int row = 0;
    int column = 0;
    if (!SenderCell(row, column))
        return;
    Flags flags;
    flags.resetStats = column == BerResetColumn;
    flags.txReset = column == TxResetColumn;
    flags.rxReset = column == RxResetColumn;
    if (row == 0)
        ConfigAllChannels(flags);
    else
        ConfigChannel(row - 1, flags);
}

void IbertWidget::InjectErrorClicked()
{
    int row = 0;
    int column = 0;
    if (!SenderCell(row, column))
        return;
    Flags flags;
    flags.txInjectError = true;
    if (row == 0)
        ConfigAllChannels(flags);
    else
        ConfigChannel(row - 1, flags);
}

void IbertWidget::DfeClicked()
{
    int row = 0;
    int column = 0;
    if (SenderCell(row, column) && row > 0)
        ConfigChannel(row - 1, Flags());
}

void IbertWidget::EyeScanResolutionIndexChanged(int)
{
    // Read when a scan starts.
}

void IbertWidget::PrbsTypeIndexChanged(int)
{
    int row = 0;
    int column = 0;
    if (SenderCell(row, column) && row > 0)
        ConfigChannel(row - 1, Flags());
}

void IbertWidget::TxDiffCtrlIndexChanged(int index)
{
    PrbsTypeIndexChanged(index);
}

void IbertWidget::SwapPolarityIndexChanged(int index)
{
    PrbsTypeIndexChanged(index);
}

void IbertWidget::UpdateIbert(int channelNr, bool locked, double bits, double errors, double ber)
{
    const int row = channelNr + 1;
    if (channelNr < 0 || row >= table->rowCount())
        return;
    table->SetCellPixmap(row, LockedColumn, QPixmap(locked ? AdminIcons::Green : AdminIcons::Red),
                         AdminIcons::CircleFactor);
    table->SetItem(row, BitsColumn, QString::number(bits, 'g', 6), Qt::AlignCenter);
    table->SetItem(row, ErrorsColumn, QString::number(errors, 'g', 6), Qt::AlignCenter);
    table->SetItem(row, BerColumn, QString::number(ber, 'g', 6), Qt::AlignCenter);
}

void IbertWidget::EyeScanClicked()
{
    int row = 0;
    int column = 0;
    if (!SenderCell(row, column))
        return;
    if (row > 0) {
        StartStopEyeScan(ButtonText(row, EyeScanColumn) == StartText, row - 1);
        return;
    }
    const bool start = ButtonText(0, EyeScanColumn) == StartText;
    QList<DsEyeScanChannel> records;
    for (int n = 0; n < channels.size(); ++n) {
        SetButtonText(n + 1, EyeScanColumn, start ? StopText : StartText);
        DsEyeScanChannel record;
        record.chId = channels.at(n);
        record.scanType = start ? IndexOfComboText(n + 1, ResolutionColumn) : 0;
        records << record;
    }
    SetButtonText(0, EyeScanColumn, start ? StopText : StartText);
    Q_EMIT EyeScanRunning(start);
    RunEyeScanAndWait(start, records);
}

ZarRes IbertWidget::StartStopEyeScan(bool start, int channelNr)
{
    if (channelNr < 0 || channelNr >= channels.size())
        return ZarRes();
    const int row = channelNr + 1;
    SetButtonText(row, EyeScanColumn, start ? StopText : StartText);
    DsEyeScanChannel record;
    record.chId = channels.at(channelNr);
    record.scanType = start ? IndexOfComboText(row, ResolutionColumn) : 0;

    // The Link row follows when every channel row agrees.
    const QString first = ButtonText(1, EyeScanColumn);
    bool same = true;
    for (int r = 2; r <= channels.size(); ++r)
        same = same && ButtonText(r, EyeScanColumn) == first;
    QWidget* linkButton = table->cellWidget(0, EyeScanColumn);
    if (linkButton) {
        linkButton->setEnabled(same);
        if (same)
            SetButtonText(0, EyeScanColumn, first);
    }
    Q_EMIT EyeScanRunning(!same || ButtonText(0, EyeScanColumn) == StopText);
    RunEyeScanAndWait(start, QList<DsEyeScanChannel>{record});
    return ZarRes();
}

void IbertWidget::RunEyeScanAndWait(bool start, const QList<DsEyeScanChannel>& records)
{
    // A second click arrives while a task runs: it waits here, serving
    // events, so that the first task (whose commands pass through this
    // thread) can finish and give the gate back.
    AdminWait::SpinUntil([this] { return eyeScanGate.tryAcquire(); });
    if (start)
        for (const DsEyeScanChannel& record : records)
            awaitingSize.insert(record.chId);
    auto done = std::make_shared<std::atomic<bool>>(false);
    QtConcurrent::run([this, start, records, done] {
        RunEyeScan(start, records);
        eyeScanGate.release();
        done->store(true);
    });
    AdminWait::SpinUntil([&done] { return done->load(); });
    // A start that failed, or brought no size for a channel.
    for (const DsEyeScanChannel& record : records)
        ReleaseValues(record.chId);
}

void IbertWidget::ReleaseValues(quint32 chId)
{
    if (!awaitingSize.remove(chId))
        return;
    const QList<DsEyeScanValue> held = pendingValues.take(chId);
    for (const DsEyeScanValue& value : held)
        NewEyeScanValue(value);
}

ZarRes IbertWidget::RunEyeScan(bool start, const QList<DsEyeScanChannel>& records)
{
    for (const DsEyeScanChannel& record : records)
        Q_EMIT setRunning(ChannelIndexOf(record.chId), start);
    ZarRes res;
    if (start)
        res.AddMessages(StartEyeScanValues(records));
    QList<DsEyeScanReply::Config> sizes;
    if (!res.HasError())
        res.AddMessages(ControlEyeScan(start, records, sizes));
    // Only a start brings grid sizes: a stop that answered with empty grids
    // would wipe the eye that the scan has just completed.
    if (!res.HasError() && start) {
        // Applied in the GUI thread, which serves events while this waits.
        for (const DsEyeScanReply::Config& size : sizes)
            QMetaObject::invokeMethod(
                this,
                [this, size] {
                    Q_EMIT SetEyeScanSize(size);
                    ReleaseValues(size.chId);
                },
                Qt::BlockingQueuedConnection);
    }
    return res;
}

ZarRes IbertWidget::StartEyeScanValues(const QList<DsEyeScanChannel>& records)
{
    ZarRes res;
    for (const DsEyeScanChannel& record : records) {
        auto proxy = std::make_shared<EyeScanProxy>();
        proxy->moveToThread(thread());
        connect(proxy.get(), &EyeScanProxy::Value, this, &IbertWidget::NewEyeScanValue);
        auto* cmd = new DcCmdEyeScanValue;
        cmd->link = link;
        cmd->channelId = record.chId;
        cmd->proxy = proxy;
        // The engine returns once the stream has started, failed, or not
        // started within its wait.
        res.AddMessages(Send(cmd));
    }
    return res;
}

ZarRes IbertWidget::ControlEyeScan(bool start, const QList<DsEyeScanChannel>& records,
                                   QList<DsEyeScanReply::Config>& sizes)
{
    auto* cmd = new DcCmdEyeScan;
    cmd->link = link;
    cmd->control = std::make_unique<DsCmdEyeScanControl>();
    cmd->control->linkUuid = link ? link->uuid : 0;
    cmd->control->cfg.channels = records;
    cmd->control->cfg.start = start;
    cmd->control->cfg.stop = !start;
    cmd->replies.SetTarget(&sizes);
    return Send(cmd);
}

int IbertWidget::ChannelIndexOf(quint32 chId) const
{
    for (int n = 0; n < channels.size(); ++n)
        if (channels.at(n) == chId)
            return n;
    return -1;
}

void IbertWidget::NewEyeScanValue(DsEyeScanValue value)
{
    if (!value.values.isEmpty() && awaitingSize.contains(value.values.first().chId)) {
        pendingValues[value.values.first().chId].append(value);
        return;
    }
    for (int i = 0; i < value.values.size(); ++i) {
        const DsEyeScanValue::Value& point = value.values.at(i);
        const bool last = value.done && i == value.values.size() - 1;
        Q_EMIT SetEyeScanValue(point, last);
        if (!last)
            continue;
        const int index = ChannelIndexOf(point.chId);
        if (index >= 0)
            QMetaObject::invokeMethod(
                this, [this, index] { StartStopEyeScan(false, index); }, Qt::QueuedConnection);
    }
}

void IbertWidget::Shutdown()
{
    if (shutDown)
        return;
    shutDown = true;
    // The start's commands pass through this thread.
    AdminWait::SpinUntil([this] { return starting.isFinished(); });
    delete poller;
    poller = nullptr;
    if (!link)
        return;
    ControlIbert(false, true);
    auto* disconnect = new DcCmdSessionConnection;
    disconnect->link = link;
    disconnect->disconnect = true;
    disconnect->uuid = session ? session->uuid : 0;
    AdminCommands::SendAndWait(this, &IbertWidget::DcCmdSignal, disconnect, true);
}
