// The tests' way of answering a file dialog on screen: the typed name is the
// one the dialog takes, whether or not its name field has the focus yet and
// whatever the dialog had selected when it opened.
#include "ZarTest.h"
#include "ZarTestFileDialog.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QTemporaryDir>

Q_DECLARE_METATYPE(QFileDialog::FileMode)

class TypeFileNameTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void typedNameIsTaken_data()
    {
        QTest::addColumn<QFileDialog::FileMode>("mode");
        QTest::addColumn<bool>("focused");
        // Below the scratch folder; absolute when it starts with "/".
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("taken");
        for (bool focused : {true, false}) {
            const char* field = focused ? "focused field" : "field without focus";
            QTest::addRow("an existing file in another folder, %s", field)
                << QFileDialog::ExistingFile << focused << "/other/picked.txt" << "other/picked.txt";
            QTest::addRow("a file in the dialog's folder, %s", field)
                << QFileDialog::ExistingFile << focused << "new.txt" << "new.txt";
            QTest::addRow("a new file to save in another folder, %s", field)
                << QFileDialog::AnyFile << focused << "/other/saved.txt" << "other/saved.txt";
            QTest::addRow("a folder, %s", field)
                << QFileDialog::Directory << focused << "/other" << "other";
        }
    }

    // The dialog opens on "old.txt", as one opened with a proposed name
    // does, so its list holds a selection of its own.
    void typedNameIsTaken()
    {
        QFETCH(QFileDialog::FileMode, mode);
        QFETCH(bool, focused);
        QFETCH(QString, typed);
        QFETCH(QString, taken);
        QTemporaryDir scratch(ZarTest::ScratchDir() + QStringLiteral("/typed-XXXXXX"));
        const QDir folder(scratch.path());
        QVERIFY(folder.mkpath(QStringLiteral("other")));
        for (const char* name : {"old.txt", "new.txt", "other/picked.txt"}) {
            QFile file(folder.filePath(QString::fromLatin1(name)));
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
        if (typed.startsWith(QLatin1Char('/')))
            typed = folder.path() + typed;

        QFileDialog dialog(nullptr, QStringLiteral("Choose"), folder.filePath(QStringLiteral("old.txt")));
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        dialog.setFileMode(mode);
        dialog.show();
        auto* name = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        QVERIFY(name);
        if (focused) {
            // The state in which selectFile leaves the field as it was.
            QVERIFY(ZarTest::WaitFor([&] { return name->hasFocus(); }));
        }
        QCOMPARE(name->hasFocus(), focused);

        QVERIFY(ZarTest::TypeFileName(&dialog, typed));
        static_cast<QDialog&>(dialog).accept();  // the file dialog's own, through the public base
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QCOMPARE(dialog.selectedFiles(), QStringList{folder.filePath(taken)});
    }
};

ZAR_TEST(TypeFileNameTest)
#include "tst_typefilename.moc"
