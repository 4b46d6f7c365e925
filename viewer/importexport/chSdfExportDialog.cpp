#include "chSdfExportDialog.h"

#include "SampleRange.h"
#include "SdfExportDialog.h"

#include "common/AppKeys.h"
#include "common/AppState.h"
#include "common/DruneHomePath.h"
#include "common/ScriptCmdExtensions.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFileInfo>
#include <QMetaMethod>
#include <QThread>

namespace {

const QString SessionMarker = QStringLiteral("SESSION_FOLDER");

// The choices of the dialog's boxes as scripts name them, by index or flag.
const QStringList SampleWords = {QStringLiteral("all_samples"), QStringLiteral("visible_samples"),
                                 QStringLiteral("range_of_captures"), QStringLiteral("range_of_samples")};
const QStringList RadixWords = {QStringLiteral("binary"), QStringLiteral("hexadecimal"),
                                QStringLiteral("unsigned_integer")};

struct FormatWord
{
    int flag;
    const char* word;
};
const FormatWord FormatWords[] = {{SdfExportDialog::Csv, "comma_separated_value"},
                                  {SdfExportDialog::CsvTransitions, "comma_separated_value_transitions_only"},
                                  {SdfExportDialog::Vcd, "vcd_format"},
                                  {SdfExportDialog::RawFiles, "raw"}};

QString FormatWordOf(int flag)
{
    for (const FormatWord& format : FormatWords)
        if (format.flag == flag)
            return QString::fromLatin1(format.word);
    return QString();
}

int FormatFlagOf(const QString& word)
{
    for (const FormatWord& format : FormatWords)
        if (word == QLatin1String(format.word))
            return format.flag;
    return 0;
}

// Exactly one word when split at single blanks with empty parts kept (two
// blanks in a row make an empty word).
bool OneWord(const QString& text)
{
    return text.split(QLatin1Char(' ')).size() == 1;
}

QString StillLoading()
{
    return QStringLiteral("The database is still loading: no waves were exported.");
}

}  // namespace

chSdfExportDialog::chSdfExportDialog(SdfExportDialog* dialog) : dialog(dialog) {}

void chSdfExportDialog::Handle(ScriptCmd& cmd, ScriptCmdReply& reply)
{
    if (cmd.CurrentContext() == Name()) {
        const bool advanced = cmd.Advance(1) == 0;
        const QString name = cmd.CurrentContext();
        const QString verb = cmd.verb();
        if (verb == QLatin1String("get_property")) {
            Get(name, cmd, reply);
        } else if (verb == QLatin1String("set_property")) {
            Set(name, cmd, reply);
        } else if (verb == QLatin1String("execute")) {
            if (name == QLatin1String("export"))
                Export(cmd, reply);
            else if (name == QLatin1String("export_raw"))
                ExportRaw(cmd, reply);
        }
        // A command nobody took leaves the cursor where the parent had it,
        // so that the contexts tried after this one see their own segment.
        if (!cmd.handled() && advanced)
            cmd.Back(1);
    }
    if (!cmd.handled())
        ScriptCmdHandler::Handle(cmd, reply);
}

void chSdfExportDialog::Get(const QString& name, ScriptCmd& cmd, ScriptCmdReply& reply)
{
    if (name == QLatin1String("samples"))
        reply.setResult(SampleWords.value(dialog->RangeTypeIndex()));
    else if (name == QLatin1String("range"))
        reply.setResult(dialog->Range());
    else if (name == QLatin1String("output_folder"))
        reply.setResult(dialog->OutputFolder());
    else if (name == QLatin1String("file_name"))
        reply.setResult(dialog->FileName());
    else if (name == QLatin1String("file_format"))
        reply.setResult(FormatWordOf(dialog->CurrentFormat()));
    else if (name == QLatin1String("radix"))
        reply.setResult(RadixWords.value(dialog->RadixIndex()));
    else
        return;
    cmd.setHandled(true);
}

void chSdfExportDialog::Set(const QString& name, ScriptCmd& cmd, ScriptCmdReply& reply)
{
    const QString args = cmd.args();
    if (name == QLatin1String("samples")) {
        const int index = SampleWords.indexOf(args);
        if (!OneWord(args))
            reply.setError(-1, QStringLiteral("Missing parameter.\n"
                                              "The samples command requires exactly one integer parameter."));
        else if (index < 0 || !dialog->SetRangeType(index))
            reply.setError(-1, QStringLiteral("Failed to set samples selection to : %1").arg(args));
        else
            reply.setResult(QStringLiteral("Set samples selection to : %1").arg(args));
    } else if (name == QLatin1String("range")) {
        // A text the export would read as other samples than it says (an
        // unreadable number counts as 0 there) is refused with the reason;
        // the range set before stays.
        const QString unread = args.isEmpty() ? QString() : ReadSampleRangeText(args);
        if (args.isEmpty())
            reply.setError(-1, QStringLiteral("Missing parameters.\nCommand range requires at least one paramater."));
        else if (!unread.isEmpty())
            reply.setError(-1, QStringLiteral("Invalid syntax, failed to set range to : %1\n%2.").arg(args, unread));
        else if (!dialog->SetRange(args))
            reply.setError(-1, QStringLiteral("Invalid syntax, failed to set range to : %1").arg(args));
        else
            reply.setResult(QStringLiteral("Set range to : %1").arg(args));
    } else if (name == QLatin1String("output_folder")) {
        if (args.isEmpty())
            reply.setError(-1, QStringLiteral("Missing parameters.\nCommand output_folder requires one paramater."));
        else if (dialog->SetOutputFolder(args))
            reply.setResult(QStringLiteral("Set output folder to : %1").arg(args));
    } else if (name == QLatin1String("file_name")) {
        if (args.isEmpty())
            reply.setError(-1, QStringLiteral("Missing parameters.\nCommand file_name requires one paramater."));
        else if (dialog->SetFileName(args))
            reply.setResult(QStringLiteral("Set file name to : %1").arg(args));
    } else if (name == QLatin1String("file_format")) {
        const int flag = FormatFlagOf(args);
        if (!OneWord(args))
            reply.setError(-1, QStringLiteral("Missing parameter.\n"
                                              "The file_format command requires exactly one parameter."));
        else if (flag == 0 || !dialog->SetFormat(flag))
            reply.setError(-1, QStringLiteral("Failed to set file format to : %1").arg(args));
        else
            reply.setResult(QStringLiteral("Set file format to : %1").arg(args));
    } else if (name == QLatin1String("radix")) {
        const int index = RadixWords.indexOf(args);
        if (args.isEmpty())
            reply.setError(-1, QStringLiteral("Missing parameters.\nCommand radix requires one paramater."));
        else if (index < 0 || !dialog->SetRadix(index))
            reply.setError(-1, QStringLiteral("Failed to set radix to : %1").arg(args));
        else
            reply.setResult(QStringLiteral("Set radix to : %1").arg(args));
    } else {
        return;
    }
    cmd.setHandled(true);
}

QString chSdfExportDialog::SessionFolder()
{
    AppState* state = AppState::Instance();
    return state->value(AppKey::ProjectPath).toString() + QLatin1Char('/') +
           state->value(AppKey::ProjectName).toString();
}

QString chSdfExportDialog::DefaultSdfPath()
{
    QString name;
    Q_EMIT RequestDefaultSdfFile(&name);
    return QStringLiteral("%1/%2").arg(SessionFolder(), name);
}

bool chSdfExportDialog::WaitForLoads()
{
    QDeadlineTimer deadline(loadTimeoutMs);
    while (dialog->LoadPending()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        QThread::msleep(1);
    }
    return true;
}

QString chSdfExportDialog::LoadSessionDataBase()
{
    const QString path = DefaultSdfPath();
    bool done = false;
    bool success = false;
    // Nobody to load the file would leave the wait below waiting for ever:
    // that is a failed load. The load reports once it is handled or dropped,
    // so this wait ends.
    static const QMetaMethod loadSignal = QMetaMethod::fromSignal(&chSdfExportDialog::RequestLoadSdfFile);
    if (isSignalConnected(loadSignal)) {
        Q_EMIT RequestLoadSdfFile(path, &done, &success);
        while (!done) {
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
            QThread::msleep(1);
        }
    }
    if (!success)
        return QStringLiteral("Failed to load file %1.").arg(DruneHomePath::ToRemote(path));
    return QString();
}

void chSdfExportDialog::Export(ScriptCmd& cmd, ScriptCmdReply& reply)
{
    QStringList items = cmd.args().split(Separator(), Qt::SkipEmptyParts);
    progressReceiver = dynamic_cast<SceExportWavesBase*>(cmd.extension());
    if (!progressConnected) {
        connect(dialog, &SdfExportDialog::SdfExportProgress, this, &chSdfExportDialog::SdfExportProgressSlot);
        progressConnected = true;
    }
    // A load the viewer has queued or is running (the capture page opens a
    // finished capture's database) decides what is open: the export waits
    // for it instead of looking at a database that is being replaced.
    QString error;
    if (!WaitForLoads())
        error = StillLoading();
    if (error.isEmpty() && !items.isEmpty() && items.first() == SessionMarker) {
        if (!dialog->HasOpenDataBase()) {
            error = LoadSessionDataBase();
            // A load queued while this one ran (the capture page's) wins.
            if (error.isEmpty() && !WaitForLoads())
                error = StillLoading();
        }
        // The database loaded may have been closed again meanwhile (the
        // capture page empties the viewer when a capture begins).
        if (error.isEmpty() && !dialog->HasOpenDataBase())
            error = QStringLiteral("No waves to export.");
        if (error.isEmpty()) {
            reply.setResult(dialog->DefaultOutputFile());
            items.removeFirst();
        }
    }
    if (error.isEmpty()) {
        // The dialog's result names the reason of a failure; the reply names
        // a file only when it was written whole.
        const ZarRes result = dialog->ExportWaves(items);
        if (result.HasError())
            error = result.Count() > 0 ? result.Entry(0).text : QStringLiteral("Failed to export the database.");
    }
    if (error.isEmpty()) {
        reply.setMessage(QStringLiteral("Done."));
    } else {
        reply.setResult(QString());
        reply.setError(-1, error);
    }
    progressReceiver = nullptr;
    cmd.setHandled(true);
}

void chSdfExportDialog::ExportRaw(ScriptCmd& cmd, ScriptCmdReply& reply)
{
    const QStringList items = cmd.args().split(Separator(), Qt::SkipEmptyParts);
    // Whether a database is open decides the answer: a load still queued or
    // running ends first, as for export.
    if (!WaitForLoads()) {
        reply.setError(-1, StillLoading());
        cmd.setHandled(true);
        return;
    }
    if (!items.isEmpty() && items.first() == SessionMarker && !dialog->HasOpenDataBase()) {
        const QFileInfo sdfFile(DefaultSdfPath());
        const QString base = QStringLiteral("%1/%2").arg(sdfFile.path(), sdfFile.completeBaseName());
        QStringList files;
        for (const char* suffix : {"rawd", "rawi", "rawt"})
            files.append(QStringLiteral("%1.%2").arg(base, QString::fromLatin1(suffix)));
        QString missing;
        for (const QString& file : files) {
            if (!QFileInfo::exists(file)) {
                missing = file;
                break;
            }
        }
        if (!missing.isEmpty()) {
            reply.setError(-1, QStringLiteral("File '%1' not found.").arg(missing));
        } else {
            reply.setResult(QStringLiteral("%1 - %2 - %3")
                                .arg(DruneHomePath::ToRemote(files.at(0)), DruneHomePath::ToRemote(files.at(1)),
                                     DruneHomePath::ToRemote(files.at(2))));
        }
    }
    cmd.setHandled(true);
}

void chSdfExportDialog::SdfExportProgressSlot(short progress)
{
    if (progressReceiver)
        progressReceiver->SetProgress(qint16(progress));
}
