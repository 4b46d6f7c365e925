// The first page of the main window, shown when no project is open: a banner
// and large entries for the first steps. The pane only emits a signal per
// entry; the main window connects each to the slot its menu action uses.
#pragma once

#include <QList>
#include <QPointer>
#include <QWidget>

class Banner;
class QGridLayout;
class QHBoxLayout;
class QLabel;

class WelcomePane : public QWidget
{
    Q_OBJECT
public:
    // Built for the edition currently set (AppEdition): the client edition
    // has no "Create New Project" entry.
    explicit WelcomePane(QWidget* parent = nullptr);
    ~WelcomePane() override;

    QSize sizeHint() const override;

protected:
    void changeEvent(QEvent* event) override;

Q_SIGNALS:
    void NewProjectFile();
    void OpenProjectFile();
    void OpenRecentProjectFile();
    void GettingsStarted();
    void KnowledgeBase();

private:
    template <typename Signal>
    QHBoxLayout* AddEntry(int row, int column, const QString& picture, const QString& title, const QString& name,
                          const QString& description, bool wideLink, Signal signal);
    static void DeleteLayout(QLayout* layout);
    static void ReserveRoom(QLabel* description);

    Banner* banner = nullptr;
    QGridLayout* grid = nullptr;
    QList<QPointer<QLabel>> descriptions;
};
