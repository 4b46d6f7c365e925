#include "IPGenShell.h"

IPGenShell::IPGenShell(QObject* parent) : QObject(parent)
{
    ZarLog::RegisterMetaType();
}

IPGenShell::~IPGenShell() = default;

namespace {

bool BracesCarry(const QString& text)
{
    int depth = 0;
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('\\')) {
            // Inside braces a backslash still escapes the next brace and
            // joins a line end; a trailing one would escape the closing brace.
            if (i + 1 == text.size())
                return false;
            const QChar next = text.at(i + 1);
            if (next == QLatin1Char('{') || next == QLatin1Char('}') || next == QLatin1Char('\n'))
                return false;
        } else if (c == QLatin1Char('{')) {
            ++depth;
        } else if (c == QLatin1Char('}')) {
            if (--depth < 0)
                return false;
        }
    }
    return depth == 0;
}

}  // namespace

QString TclBraced(const QString& text)
{
    if (BracesCarry(text))
        return QLatin1Char('{') + text + QLatin1Char('}');
    QString escaped;
    for (const QChar c : text) {
        if (c == QLatin1Char('\n')) {
            escaped += QStringLiteral("\\n");
            continue;
        }
        if (QStringLiteral("{}[]$\\\"; \t").contains(c))
            escaped += QLatin1Char('\\');
        escaped += c;
    }
    return escaped;
}
