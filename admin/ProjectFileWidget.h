// The Project File cell of a logical unit in the connection panel: the
// project file chosen for the logical unit and, when the session has more
// than one logical unit, a "select" button to choose another.
#pragma once

#include <QWidget>

class QLabel;
class QPushButton;

class ProjectFileWidget : public QWidget
{
    Q_OBJECT
public:
    explicit ProjectFileWidget(bool selectable, QWidget* parent = nullptr);
    ~ProjectFileWidget() override;

    // The label text and its tool tip.
    void SetFileName(const QString& fileName);
    QString FileName() const;
    // The logical unit the widget stands for.
    void SetUuid(quint32 uuid) { logicalUnitUuid = uuid; }
    quint32 Uuid() const { return logicalUnitUuid; }
    // Null when the widget was built without it.
    QPushButton* SelectButton() const { return selectButton; }

Q_SIGNALS:
    void ProjectFileChanged(quint32 uuid, QString fileName);

public Q_SLOTS:
    // Asks for an existing project file; cancelling changes nothing.
    void SelectClicked();

private:
    QLabel* label;
    QPushButton* selectButton = nullptr;
    quint32 logicalUnitUuid = 0;
};
