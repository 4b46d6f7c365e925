#include "IpInsertBase.h"

#include "common/ReturnMessages.h"
#include "common/ZarHelpers.h"
#include "common/ZarThread.h"

#include <QElapsedTimer>
#include <QThread>
#include <QTimer>

IpInsertBaseTimer::IpInsertBaseTimer(QObject* parent) : QObject(parent)
{
}

IpInsertBaseTimer::~IpInsertBaseTimer()
{
    delete timer;
    delete elapsed;
}

void IpInsertBaseTimer::Start()
{
    // A second start (an item started while the last one still counts)
    // restarts from zero.
    Stop();
    timer = new QTimer;
    timer->setInterval(1000);
    connect(timer, &QTimer::timeout, this, &IpInsertBaseTimer::TimerTimeout);
    elapsed = new QElapsedTimer;
    elapsed->start();
    timer->start();
    Q_EMIT Timeout(0);
}

void IpInsertBaseTimer::Stop()
{
    if (timer)
        timer->stop();
    delete timer;
    timer = nullptr;
    delete elapsed;
    elapsed = nullptr;
}

void IpInsertBaseTimer::TimerTimeout()
{
    if (elapsed)
        Q_EMIT Timeout(int(elapsed->elapsed() / 1000));
}

// ---------------------------------------------------------------------------

IpInsertBase::IpInsertBase(QObject* parent) : QObject(parent)
{
    RegisterMetaTypes();
    tickerThread = new QThread;
    tickerThread->setObjectName(QStringLiteral("TimerThread"));
    ticker = new IpInsertBaseTimer;
    ticker->setObjectName(QStringLiteral("IpInsertTimer"));
    ticker->moveToThread(tickerThread);
    connect(this, &IpInsertBase::StartTimer, ticker, &IpInsertBaseTimer::Start);
    connect(this, &IpInsertBase::StopTimer, ticker, &IpInsertBaseTimer::Stop);
    // Runs on the ticker thread, which this step may no longer be there for
    // as it ends: the tick reaches the step through the link only. The slot
    // only stores a number and emits.
    tickerLink = ZarOwnerLink::Create();
    const std::shared_ptr<ZarOwnerLink> link = tickerLink;
    connect(
        ticker, &IpInsertBaseTimer::Timeout, ticker,
        [this, link](int elapsedTime) { link->Use([this, elapsedTime] { TimerTimeout(elapsedTime); }); },
        Qt::DirectConnection);
    tickerThread->start(QThread::InheritPriority);
}

IpInsertBase::~IpInsertBase()
{
    tickerLink->Cut();
    // The ticker and its timer go with their thread.
    ZarEndThread(tickerThread, ticker, StopWaitMs);
    ticker = nullptr;
    tickerThread = nullptr;
}

void IpInsertBase::RegisterMetaTypes()
{
    ZarLog::RegisterMetaType();
    qRegisterMetaType<InsertionProgressState>("InsertionProgressState");
}

QString IpInsertBase::FinishText(int kind, int elapsedSeconds)
{
    QString text;
    switch (kind) {
    case FinishDone: text = QStringLiteral("Done"); break;
    case FinishError: text = QStringLiteral("Error"); break;
    case FinishCancelled: text = QStringLiteral("Cancelled"); break;
    case FinishSkipped: return QStringLiteral("Skipped");
    default: return QString();
    }
    return text + QStringLiteral(" (%1)").arg(SecondsToText(elapsedSeconds));
}

void IpInsertBase::StartItem(int item)
{
    {
        QMutexLocker lock(&statusMutex);
        currentItem = item;
        counting = true;
    }
    Q_EMIT StartTimer();
}

void IpInsertBase::FinishItem(int kind)
{
    Q_EMIT StopTimer();
    QMutexLocker lock(&statusMutex);
    counting = false;
    const QString text = FinishText(kind, elapsedSeconds);
    if (!text.isEmpty())
        Q_EMIT StatusUpdate(quint32(int(currentItem)), text);
}

void IpInsertBase::SkipItem(int item)
{
    Q_EMIT StatusUpdate(quint32(item), SkippedText());
}

void IpInsertBase::EmitLog(QString text, ZarLog::MessageType type, bool msgBox)
{
    if (!workFolder.isEmpty())
        text.replace(workFolder, QStringLiteral("."), Qt::CaseSensitive);
    Q_EMIT Log(text, type, msgBox);
}

void IpInsertBase::TimerTimeout(int elapsedTime)
{
    QMutexLocker lock(&statusMutex);
    if (!counting)
        return;
    elapsedSeconds = elapsedTime;
    Q_EMIT StatusUpdate(quint32(int(currentItem)), SecondsToText(elapsedTime));
}

int IpInsertBase::LogCode(int code, ZarLog::MessageType type, bool msgBox)
{
    EmitLog(CatalogueText(code), type, msgBox);
    return code;
}

QString IpInsertBase::CatalogueText(int code)
{
    return ReturnMessages::Instance()->DetailText(quint32(code));
}
