// The filter panel above each signal list: the column to filter on, the
// filter text with its options (hierarchical path, case sensitivity,
// wildcards, regular expressions) as icons in the text field and in a menu,
// tree or list view, expand and collapse all. And the collapsible boxes it
// sits in: Section (the program's general collapsible box) and
// FilterSection (a Section with a funnel button that opens and closes it).
#pragma once

#include <QIcon>
#include <QList>
#include <QMenu>
#include <QWidget>

class HSignalsTreeView;
class QAction;
class QComboBox;
class QFrame;
class QGridLayout;
class QLabel;
class QLayout;
class QLineEdit;
class QParallelAnimationGroup;
class QPushButton;
class QScrollArea;
class QToolButton;

class HSignalsTreeViewFilter : public QWidget
{
    Q_OBJECT
public:
    enum Option : int { Hierarchical = 0, CaseSensitive = 1, Wildcards = 2, RegularExpressions = 3 };

    explicit HSignalsTreeViewFilter(QWidget* parent = nullptr);
    ~HSignalsTreeViewFilter() override;

    void SetTreeView(HSignalsTreeView* view);
    HSignalsTreeView* TreeView() const { return view; }
    // Locks the list to list view and hides the view-type row.
    void SetListViewOnly(bool flag);
    QComboBox* ViewTypeComboBox() const { return viewType; }
    QComboBox* FilterOnColumnComboBox() const { return filterOnColumn; }
    QLineEdit* FilterLineEdit() const { return filterText; }
    QAction* OptionAction(int option) const;
    QAction* FilterOptionsAction() const { return optionsAction; }
    QMenu* OptionsMenu() { return &optionsMenu; }
    // A pixmap icon of the text drawn centred in the colour.
    static QIcon TextIcon(const QString& text, const QSize& size, const QColor& color);

public Q_SLOTS:
    void on_expandAll_pushButton_clicked();
    void on_collapseAll_pushButton_clicked();

private Q_SLOTS:
    void on_filterOnColumn_comboBox_currentIndexChanged(int index);
    void on_filterOnColumn_lineEdit_textChanged(const QString& text);
    void on_viewType_comboBox_currentIndexChanged(int index);
    void OptionTriggered(bool checked);

private:
    struct FilterOption
    {
        QString symbol;
        QString name;
        QAction* action;
    };

    void BuildFilterOptions();
    void SetOptionChecked(QAction* action, bool checked);
    void ApplyOption(int option, bool checked);

    QComboBox* filterOnColumn;
    QLineEdit* filterText;
    QLabel* viewTypeLabel;
    QComboBox* viewType;
    QPushButton* expandAll;
    QPushButton* collapseAll;
    HSignalsTreeView* view = nullptr;
    QList<FilterOption> options;
    QAction* optionsAction = nullptr;
    QMenu optionsMenu;
};

class Section : public QWidget
{
    Q_OBJECT
public:
    explicit Section(QWidget* parent = nullptr);

    void SetContentLayout(QLayout* layout);
    void UpdateHeights();
    void SetTitle(const QString& text);
    void SetHeaderLineVisible(bool visible);
    bool IsExpanded() const;
    void Expand();
    void Collapse();
    void SetExpanded(bool expanded);
    QToolButton* ToggleButton() const { return toggleButton; }
    QScrollArea* ContentArea() const { return contentArea; }
    QParallelAnimationGroup* Animation() const { return animation; }

public Q_SLOTS:
    void toggle(bool open);

protected:
    QGridLayout* mainLayout;

private:
    QToolButton* toggleButton;
    QFrame* headerLine;
    QParallelAnimationGroup* animation;
    QScrollArea* contentArea;
    int duration = 100;
    QString title = QStringLiteral("Section");
    int collapsedHeight = -1;
};

class FilterSection : public Section
{
    Q_OBJECT
public:
    explicit FilterSection(QWidget* parent = nullptr);

    QPushButton* FunnelButton() const { return funnel; }

public Q_SLOTS:
    void funnelClicked(bool checked);
    void funnelClicked();

private:
    QPushButton* funnel;
};
