#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

// The window in the user's locale, each case in a process of its own (the locale is read
// once per process): the interval read in the locale's number format, and the settings
// file in the locale's code page.
class TstLocaleGlue : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() {
        // Japanese locales of our own, in Shift_JIS and EUC-JP, in a directory of our own:
        // the system's locales stay as they are.
        for (const auto &[name, codeSet] :
             {std::pair{"ja_JP.SJIS", "SHIFT_JIS"}, std::pair{"ja_JP.EUC-JP", "EUC-JP"}}) {
            QProcess localedef;
            localedef.start("localedef", {"-c", "-i", "ja_JP", "-f", codeSet,
                                          m_locales.filePath(QString::fromLatin1(name))});
            if (localedef.waitForFinished(60000) &&
                QFile::exists(m_locales.filePath(QString::fromLatin1(name) + "/LC_CTYPE")))
                m_made.append(name);
        }
    }

    void window_data() {
        QTest::addColumn<QByteArray>("locale");
        QTest::addColumn<QByteArray>("line2");
        QTest::addColumn<int>("span");
        QTest::addColumn<QByteArray>("subjectBytes");
        const QByteArray utf8 = "\xE3\x83\x86\xF0\x9F\x98\x80";
        // CP932 has no emoji: "?", as the older tool's platform wrote it.
        const QByteArray cp932 = "\x83\x65?";
        QTest::newRow("C.UTF-8, 7.9") << QByteArray("C.UTF-8") << QByteArray("7.9") << 7 << utf8;
        QTest::newRow("German, 7,9") << QByteArray("de_DE.UTF-8") << QByteArray("7,9") << 7 << utf8;
        QTest::newRow("C, 7.9") << QByteArray("C") << QByteArray("7.9") << 7 << utf8;
        QTest::newRow("English, 7.9")
            << QByteArray("en_US.UTF-8") << QByteArray("7.9") << 7 << utf8;
        QTest::newRow("German, 7,9 is no number in C")
            << QByteArray("C.UTF-8") << QByteArray("7,9") << 5 << utf8;
        // "１２" in CP932, as a Japanese Windows wrote it.
        QTest::newRow("Japanese Shift_JIS, full-width 12")
            << QByteArray("ja_JP.SJIS") << QByteArray("\x82\x50\x82\x51") << 12 << cp932;
        // The program speaks UTF-8 and CP932 alone: an EUC-JP locale is taken as UTF-8.
        QTest::newRow("Japanese EUC-JP: UTF-8")
            << QByteArray("ja_JP.EUC-JP") << QByteArray("7.9") << 7 << utf8;
    }
    void window() {
        QFETCH(QByteArray, locale);
        QFETCH(QByteArray, line2);
        QFETCH(int, span);
        QFETCH(QByteArray, subjectBytes);
        if (locale.startsWith("ja_JP") && !m_made.contains(locale))
            QFAIL(qPrintable("localedef could not make " + locale + " here (Debian's locales)"));
        QTemporaryDir dir;
        {
            QFile ini(dir.filePath("vostrel.ini"));
            QVERIFY(ini.open(QIODevice::WriteOnly));
            ini.write("mx\r\n" + line2 + "\r\na@b\r\nc@d\r\n");
        }
        QProcess probe;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("LC_ALL", QString::fromLatin1(locale));
        env.insert("LANG", QString::fromLatin1(locale));
        env.insert("LOCPATH", m_locales.path() + ":/usr/lib/locale");
        env.insert("QT_QPA_PLATFORM", "offscreen");
        probe.setProcessEnvironment(env);
        probe.start(VOSTREL_LOCALE_PROBE, {dir.path()});
        QVERIFY(probe.waitForFinished(30000));
        QCOMPARE(probe.exitCode(), 0);
        const QList<QByteArray> said = probe.readAllStandardOutput().trimmed().split('\n');
        QCOMPARE(said.size(), 2);
        QCOMPARE(said[0].toInt(), span);
        // The boxes' buttons are Japanese, as the window is, whatever the locale.
        QCOMPARE(QString::fromUtf8(said[1]), QString("はい(&Y)|いいえ(&N)"));
        QFile ini(dir.filePath("vostrel.ini"));
        QVERIFY(ini.open(QIODevice::ReadOnly));
        const QList<QByteArray> lines = ini.readAll().split('\n');
        QVERIFY(lines.size() > 6);
        QCOMPARE(lines[5], subjectBytes + "\r");
        QCOMPARE(lines[1], line2 + "\r"); // written back as typed, in the same code page
    }

private:
    QTemporaryDir m_locales;
    QByteArrayList m_made; // the locales localedef made
};

QTEST_GUILESS_MAIN(TstLocaleGlue)
#include "tst_locale_glue.moc"
