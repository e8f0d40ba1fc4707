// qe_params_builder: builds the shipped parameter workbooks from their text sources.
#include <cstdio>

#include <QCoreApplication>
#include <QStringList>

#include "params/builder.h"

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    // arguments() includes the program name, so exactly three user arguments are required; a usage
    // error exits with 2, a build failure with 1.
    if (args.size() != 4) {
        std::fprintf(stderr, "usage: qe_params_builder <manifest> <sources folder> <Params folder>\n");
        return 2;
    }
    QStringList written;
    params::SourceError error;
    if (!params::buildAll(args[1], args[2], args[3], written, error)) {
        std::fprintf(stderr, "qe_params_builder: %s\n", qPrintable(error.text()));
        return 1;
    }
    // written.size() is a qsizetype, cast to long long to match %lld.
    std::printf("qe_params_builder: %lld workbooks written to %s\n", static_cast<long long>(written.size()),
                qPrintable(args[3]));
    return 0;
}
