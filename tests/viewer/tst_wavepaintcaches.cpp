#include "ZarTest.h"

#include "viewer/painting/WaveImageCache.h"

namespace {

QImage Filled(int width, int height, QRgb colour)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

}  // namespace

class tst_WavePaintCaches : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void labelStoredTwiceKeepsOneEntry()
    {
        WaveImageCache cache;
        cache.StoreLabelImage("clk", Qt::black, Qt::white, false, Filled(40, 18, 0xff0000ff));
        cache.StoreLabelImage("clk", Qt::black, Qt::white, false, Filled(40, 18, 0xff00ff00));
        QCOMPARE(cache.UsedCount(), 1);
        const QImage* image = cache.FindLabelImage("clk", Qt::black, Qt::white, false, nullptr);
        QVERIFY(image);
        QCOMPARE(image->pixel(0, 0), QRgb(0xff0000ff));
        // Each key counts.
        QVERIFY(!cache.FindLabelImage("clk", Qt::black, Qt::white, true, nullptr));
        QVERIFY(!cache.FindLabelImage("clk", Qt::black, Qt::red, false, nullptr));
        QVERIFY(!cache.FindLabelImage("clk", Qt::blue, Qt::white, false, nullptr));
        QVERIFY(!cache.FindLabelImage("rst", Qt::black, Qt::white, false, nullptr));
    }

    void releasedEntriesAreReusedWithoutANewImage()
    {
        WaveImageCache cache;
        cache.StoreWaveImage("bus", Qt::black, Qt::green, false, Filled(100, 18, 0xff111111), 0, 1.0);
        const QImage* first = cache.FindWaveImage("bus", Qt::black, Qt::green, false, 0, 1.0, nullptr);
        QVERIFY(first);
        const uchar* pixels = first->constBits();
        cache.ReleaseAll();
        QVERIFY(!cache.FindWaveImage("bus", Qt::black, Qt::green, false, 0, 1.0, nullptr));
        QCOMPARE(cache.FreeCount(), 1);
        cache.StoreWaveImage("bus", Qt::black, Qt::green, false, Filled(100, 18, 0xff222222), 50, 2.0);
        const QImage* reused = cache.FindWaveImage("bus", Qt::black, Qt::green, false, 50, 2.0, nullptr);
        QVERIFY(reused);
        QCOMPARE(reused, first);
        QCOMPARE(reused->constBits(), pixels);
        QCOMPARE(reused->pixel(99, 17), QRgb(0xff222222));
        QCOMPARE(cache.FreeCount(), 0);
    }

    void freeEntriesOfAnotherSizeAreDropped()
    {
        WaveImageCache cache;
        cache.StoreWaveImage("bus", Qt::black, Qt::green, false, Filled(100, 18, 0xff111111), 0, 1.0);
        cache.ReleaseAll();
        cache.StoreWaveImage("bus", Qt::black, Qt::green, false, Filled(120, 18, 0xff333333), 0, 1.0);
        QCOMPARE(cache.FreeCount(), 0);
        QCOMPARE(cache.UsedCount(), 1);
        QCOMPARE(cache.FindWaveImage("bus", Qt::black, Qt::green, false, 0, 1.0, nullptr)->width(), 120);
    }

    void waveLookupNeedsTheSameGeometry()
    {
        WaveImageCache cache;
        cache.StoreWaveImage("bus", Qt::black, Qt::green, false, Filled(10, 18, 0xff111111), 100, 0.5);
        QVERIFY(cache.FindWaveImage("bus", Qt::black, Qt::green, false, 100, 0.5, nullptr));
        QVERIFY(!cache.FindWaveImage("bus", Qt::black, Qt::green, false, 101, 0.5, nullptr));
        QVERIFY(!cache.FindWaveImage("bus", Qt::black, Qt::green, false, 100, 0.5000001, nullptr));
    }

    void theLastStoredOrFoundEntryIsCurrent()
    {
        WaveImageCache cache;
        cache.StoreWaveImage("w", Qt::black, Qt::green, false, Filled(10, 18, 1), 0, 1.0);
        cache.StoreWaveImage("w", QColor(61, 96, 89, 192), Qt::green, true, Filled(10, 18, 2), 0, 1.0);
        bool current = true;
        QVERIFY(cache.FindWaveImage("w", Qt::black, Qt::green, false, 0, 1.0, &current));
        QVERIFY(!current);
        QVERIFY(cache.FindWaveImage("w", Qt::black, Qt::green, false, 0, 1.0, &current));
        QVERIFY(current);
        QVERIFY(cache.FindWaveImage("w", QColor(61, 96, 89, 192), Qt::green, true, 0, 1.0, &current));
        QVERIFY(!current);
    }
};

ZAR_TEST(tst_WavePaintCaches)
#include "tst_wavepaintcaches.moc"
