// Shared by the unit administration tests: a unit interface on a stand-in
// unit (from the unit client tests' fixtures), and a watcher that answers
// the modal dialogs, message boxes and menus that the views open.
#pragma once

#include "../unitclient/ClientFixture.h"

#include <QApplication>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTimer>

#include <functional>

namespace AdminFixture {

using namespace ClientFixture;

// A unit interface whose client reaches a stand-in unit on loopback; the
// unit is added to the client and found by discovery; optionally a user is
// logged in.
struct Bench
{
    std::unique_ptr<DruneStandinProcess> unit;
    std::unique_ptr<DruneIntf> intf;
    DcCfgLink* link = nullptr;

    bool Start(const QString& name, const QJsonObject& config = ClientFixture::Config())
    {
        unit = StandinFixture::Start(name, config);
        if (!unit)
            return false;
        intf = std::make_unique<DruneIntf>(false, nullptr);
        Isolate(intf->Client(), *unit, name);
        link = AddUnit(*intf);
        return link != nullptr;
    }
    bool Login(const QString& user = UserName, const QString& password = UserPassword)
    {
        const ZarRes res = ConnectUser(*intf, link, user, password);
        // Why a login failed is worth seeing when it happens once in many runs.
        if (res.HasError())
            qWarning("%s", qPrintable(StandinFixture::Text(res)));
        return !res.HasError();
    }
    DruneClient* Client() const { return intf->Client(); }
    DcCfgDrune* Unit() const { return link->Drune(); }
};

// Answers what opens modally (dialogs, message boxes) and popup menus while
// it lives. A handler is chosen by the widget's class name and must close
// it; message boxes without one are answered with answer (or OK), other
// dialogs are rejected and menus closed.
class ModalAnswerer : public QObject
{
public:
    struct Seen
    {
        QString className;
        QString title;
        QString text;  // message boxes only
    };
    using Handler = std::function<void(QWidget*)>;

    ModalAnswerer()
    {
        timer.setInterval(5);
        QObject::connect(&timer, &QTimer::timeout, this, [this] { Check(); });
        timer.start();
    }

    void On(const QString& className, const Handler& handler) { handlers.insert(className, handler); }
    // Called by a handler that cannot act yet (what it waits for runs in
    // a loop below it): the widget is offered again on a later tick.
    void Retry()
    {
        handled = nullptr;
        if (!seen.isEmpty())
            seen.removeLast();
    }
    // The view under test, modal itself, is left alone.
    void Ignore(QWidget* widget) { ignored = widget; }
    QStringList Classes() const
    {
        QStringList names;
        for (const Seen& s : seen)
            names << s.className;
        return names;
    }
    QStringList Texts() const
    {
        QStringList texts;
        for (const Seen& s : seen)
            if (!s.text.isEmpty())
                texts << s.text;
        return texts;
    }

    QList<Seen> seen;
    QMessageBox::StandardButton answer = QMessageBox::NoButton;

private:
    void Check()
    {
        QWidget* widget = QApplication::activePopupWidget();
        if (!widget || !qobject_cast<QMenu*>(widget))
            widget = QApplication::activeModalWidget();
        if (!widget || !widget->isVisible() || widget == handled || widget == ignored)
            return;
        handled = widget;
        Seen s{QString::fromLatin1(widget->metaObject()->className()), widget->windowTitle(), QString()};
        auto* box = qobject_cast<QMessageBox*>(widget);
        if (box)
            s.text = box->text();
        seen.append(s);
        const auto handler = handlers.find(s.className);
        if (handler != handlers.end()) {
            handler.value()(widget);
        } else if (box) {
            QAbstractButton* button = box->button(answer);
            if (!button)
                button = box->button(QMessageBox::Ok);
            if (button)
                button->click();
            else
                box->done(QMessageBox::Ok);
        } else if (auto* dialog = qobject_cast<QDialog*>(widget)) {
            dialog->reject();
        } else {
            widget->close();
        }
    }

    QTimer timer;
    QMap<QString, Handler> handlers;
    QPointer<QWidget> handled;
    QPointer<QWidget> ignored;
};

}  // namespace AdminFixture
