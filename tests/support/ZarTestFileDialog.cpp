#include "ZarTestFileDialog.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QListView>

namespace ZarTest {

bool TypeFileName(QFileDialog* dialog, const QString& path)
{
    auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    if (!name)
        return false;
    QString typed = path;
    const QFileInfo info(path);
    if (info.isAbsolute() && !info.fileName().isEmpty()) {
        dialog->setDirectory(info.absolutePath());
        typed = info.fileName();
    }
    // A row still selected in the list (the name the dialog opened with)
    // would be taken before the typed name; a user's click in the field and
    // typing leaves none.
    if (auto* list = dialog->findChild<QListView*>(QStringLiteral("listView")))
        if (QItemSelectionModel* selection = list->selectionModel())
            selection->clearSelection();
    name->setText(typed);
    return true;
}

}  // namespace ZarTest
