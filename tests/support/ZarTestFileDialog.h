// Answering a file dialog that is on screen, as a user would.
#pragma once

#include <QString>

class QFileDialog;

namespace ZarTest {

// Types path into the name field of a shown file dialog, with nothing left
// selected in its list, so that the dialog's own accept takes that path (an
// absolute path moves the dialog to its folder first, a relative one is
// taken in the dialog's folder). QFileDialog::selectFile leaves the name
// field alone while that field has the focus, which a shown dialog gives it
// once its window turns active, so selectFile then accept takes the old name
// now and then. False when the dialog has no name field (a native dialog).
bool TypeFileName(QFileDialog* dialog, const QString& path);

}  // namespace ZarTest
