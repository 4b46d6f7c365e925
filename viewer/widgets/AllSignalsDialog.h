// "All Signals": a modeless window listing every signal of the open
// database, as a tree or a list, with a filter; signals dragged from it
// onto the wave panel are added to the display. Its view type, filter and
// short-names option live in the viewer settings.
#pragma once

#include <QDialog>

class AllSignalsTree;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class SdfIntf;
class SyrinthPersistentSettings;
class UserAction;

class AllSignalsDialog : public QDialog
{
    Q_OBJECT
public:
    // Without settings the options start at their defaults and are not kept.
    explicit AllSignalsDialog(SyrinthPersistentSettings* settings, QWidget* parent = nullptr);

    void Reload(SdfIntf* sdf);
    AllSignalsTree* Tree() const { return tree; }

Q_SIGNALS:
    void UserActionEvent(UserAction* action);
    void Hidden();

private Q_SLOTS:
    void on_filter_lineEdit_textChanged(const QString& text);
    void on_shortNames_checkBox_stateChanged(int state);
    void on_viewType_comboBox_currentIndexChanged(int index);
    void on_close_pushButton_clicked();

protected:
    void hideEvent(QHideEvent* event) override;

private:
    void EnableShortNames(int viewType);

    SyrinthPersistentSettings* settings;
    AllSignalsTree* tree = nullptr;
    QLineEdit* filterEdit = nullptr;
    QComboBox* viewTypeBox = nullptr;
    QLabel* shortNamesLabel = nullptr;
    QCheckBox* shortNamesBox = nullptr;
};
