// ImageMagick as the yardstick of the image benchmarks: Debian's policy caps its pixel cache at
// 256 MiB, which pushes an A4 page at 600 dpi onto disk and would make the comparison meaningless,
// so convert runs with a policy of its own that lifts the memory limits.
#pragma once

#include <QDir>
#include <QFile>
#include <QProcessEnvironment>
#include <QTemporaryDir>

inline QProcessEnvironment magickEnvironment() {
    static QTemporaryDir dir;
    static const bool written = [] {
        QFile f(dir.filePath(QStringLiteral("policy.xml")));
        if (!f.open(QIODevice::WriteOnly)) return false;
        f.write("<policymap>\n"
                "  <policy domain=\"resource\" name=\"memory\" value=\"8GiB\"/>\n"
                "  <policy domain=\"resource\" name=\"map\" value=\"16GiB\"/>\n"
                "  <policy domain=\"resource\" name=\"area\" value=\"4GP\"/>\n"
                "  <policy domain=\"resource\" name=\"disk\" value=\"16GiB\"/>\n"
                "</policymap>\n");
        return true;
    }();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    if (written) env.insert(QStringLiteral("MAGICK_CONFIGURE_PATH"), dir.path());
    return env;
}
