// The list of completions the console offers on Tab when there are several:
// a small modal popup under the cursor. Tab or Return takes the current
// item; Escape, Backspace and Delete close it; a key that types text closes
// it and is handed back to the console, which types it and completes again.
#pragma once

#include <QDialog>
#include <QKeyEvent>
#include <QListWidget>
#include <QString>
#include <QStringList>

#include <memory>

class PopupListWidget : public QListWidget
{
    Q_OBJECT
public:
    static constexpr int MaxHeight = 200;

    explicit PopupListWidget(QWidget* parent = nullptr);

    // As wide as the widest item, as high as the rows that fit below the
    // maximum height (with room for the scroll bar when some do not).
    QSize sizeHint() const override;

Q_SIGNALS:
    void KeyPressed(QKeyEvent* e);
    void Close();

protected:
    void keyPressEvent(QKeyEvent* e) override;
};

class PopupCompleter : public QDialog
{
    Q_OBJECT
public:
    PopupCompleter(const QStringList& candidates, QWidget* parent = nullptr);
    ~PopupCompleter() override;

    // Places the popup under the cursor rectangle (above it when it would
    // leave the screen) and runs it. 1 when an item was taken (its text is
    // SelectedText()); 0 otherwise, with *typedKey set to a copy of the key
    // that closed it when that key types text.
    int Run(const QRect& cursorRectGlobal, std::unique_ptr<QKeyEvent>* typedKey);

    QString SelectedText() const { return selected; }
    PopupListWidget* List() const { return list; }

protected:
    void showEvent(QShowEvent* event) override;

private Q_SLOTS:
    void onItemActivated(QListWidgetItem* item);
    void onKeyPressed(QKeyEvent* e);
    void onClose();

private:
    PopupListWidget* list;
    QString selected;
    std::unique_ptr<QKeyEvent>* keyRecord = nullptr;  // the caller's
};
