/*
 * Turns the process arguments into a CommandLine. Qt's own options are stripped first, and
 * QCommandLineParser reads what remains. Every way of not opening a window comes back with run
 * false, an exit code, and text for standard output or standard error, which Answer prints.
 * ReadCommandLine sets up a short-lived QCoreApplication so that the application name, version and
 * translations are in place before parsing. CollectionKey gives the key that the lock file and
 * socket names add for a non-default data folder.
 */
#include "command_line.h"

#include "paths.h"
#include "program_files.h"
#include "translate.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <cstdio>

namespace {

// Options QApplication takes for itself, and whether each has a value.
struct QtOption
{
    const char *name;
    bool hasValue;
};
// Matched by name after one or two leading dashes, so -style and --style are both taken; an option
// with hasValue also swallows the following argument unless its value came after '='.
constexpr QtOption QtOptions[] = {
    {"platform", true},        {"platformpluginpath", true},
    {"platformtheme", true},   {"plugin", true},
    {"qmljsdebugger", true},   {"style", true},
    {"stylesheet", true},      {"session", true},
    {"display", true},         {"geometry", true},
    {"qwindowgeometry", true}, {"qwindowtitle", true},
    {"qwindowicon", true},     {"name", true},
    {"title", true},           {"reverse", false},
    {"widgetcount", false},    {"nograb", false},
    {"dograb", false},         {"sync", false},
};

// The arguments without Qt's own options, which QApplication reads from argv itself.
QStringList withoutQtOptions(const QStringList &arguments)
{
    QStringList kept;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString &argument = arguments[i];
        bool skipped = false;
        // Index 0 is the program's name and is always kept; a lone "--" is never treated as an
        // option.
        if (i > 0 && argument.startsWith(u'-') && argument != QLatin1String("--")) {
            // For "--style=fusion" the name becomes "style" with inlineValue true, so only that
            // argument goes; for "-style fusion" both go, because i steps over "fusion".
            QString name = argument.mid(argument.startsWith(QLatin1String("--")) ? 2 : 1);
            const bool inlineValue = name.contains(u'=');
            name = name.section(u'=', 0, 0);
            for (const QtOption &option : QtOptions) {
                if (name == QLatin1String(option.name)) {
                    skipped = true;
                    // If such an option is the last argument, i moves past the end and the loop
                    // simply stops.
                    if (option.hasValue && !inlineValue)
                        ++i;
                    break;
                }
            }
        }
        // Everything from "--" on, the marker included, is passed through untouched, so later
        // arguments that look like Qt options still reach the parser as positional ones.
        if (argument == QLatin1String("--")) {
            kept += arguments.mid(i);
            break;
        }
        if (!skipped)
            kept << argument;
    }
    return kept;
}

// A failure carries no output, only the error line, prefixed with the application name as
// ReadCommandLine set it.
CommandLine failed(int exitCode, const QString &message)
{
    CommandLine line;
    line.run = false;
    line.exitCode = exitCode;
    line.error = QCoreApplication::applicationName() + QStringLiteral(": ") + message;
    return line;
}

} // namespace

CommandLine ParseCommandLine(const QStringList &arguments)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(Tr("Memorise notes: review each one when it falls due."));
    const QCommandLineOption help = parser.addHelpOption();
    const QCommandLineOption version = parser.addVersionOption();
    const QCommandLineOption dataDir(QStringLiteral("data-dir"),
                                     Tr("Keep the whole collection in DIR instead of the usual folder."), Tr("DIR"));
    parser.addOption(dataDir);
    parser.addPositionalArgument(
        Tr("file"), Tr("A file of notes to import: .csv and .tsv as delimited text, .txt after asking its layout."),
        Tr("[file]"));
    // An unknown option or a missing option value is a usage error, exit code 2.
    if (!parser.parse(withoutQtOptions(arguments)))
        return failed(2, parser.errorText());

    CommandLine line;
    // When both --help and --version are given, help wins; either one ends with exit code 0 and
    // nothing to run.
    if (parser.isSet(help) || parser.isSet(version)) {
        line.run = false;
        line.output = parser.isSet(help) ? parser.helpText()
                                         : QCoreApplication::applicationName() + QLatin1Char(' ')
                + QCoreApplication::applicationVersion() + QLatin1Char('\n');
        return line;
    }
    const QStringList files = parser.positionalArguments();
    if (files.size() > 1)
        return failed(2, Tr("Only one file can be imported at a time."));
    if (parser.isSet(dataDir)) {
        const QString folder = parser.value(dataDir);
        const QFileInfo info(folder);
        // A folder that does not exist yet is accepted; only an empty value or an existing
        // non-folder is refused.
        if (folder.isEmpty() || (info.exists() && !info.isDir()))
            return failed(2, Tr("\"%1\" is not a folder.").arg(folder));
        // Relative and dotted names are resolved, e.g. "notes/../data" started in /home/u becomes
        // "/home/u/data".
        line.dataFolder = QDir::cleanPath(info.absoluteFilePath());
    }
    if (!files.isEmpty()) {
        const QFileInfo info(files.first());
        // isFile is false both for a missing path and for a folder, and either gives exit code 1
        // rather than 2.
        if (!info.isFile())
            return failed(1, Tr("\"%1\" is not a file that can be imported.").arg(files.first()));
        line.importFile = info.absoluteFilePath();
    }
    return line;
}

CommandLine ReadCommandLine(int &argc, char **argv)
{
    // The QCoreApplication lives only for this call; arguments() needs one, and it is destroyed
    // before main.cpp builds the TApplication.
    QCoreApplication core(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("ravelstock"));
    QCoreApplication::setApplicationVersion(QStringLiteral(RAVELSTOCK_VERSION));
    InitTranslations(LocaleFolder());
    return ParseCommandLine(QCoreApplication::arguments());
}

int Answer(const CommandLine &line)
{
    // The output is written even when empty; the error goes to standard error on a line of its
    // own.
    std::fputs(line.output.toLocal8Bit().constData(), stdout);
    if (!line.error.isEmpty())
        std::fprintf(stderr, "%s\n", line.error.toLocal8Bit().constData());
    return line.exitCode;
}

QString CollectionKey(const QString &dataFolder)
{
    // The same folder by any of its names is the same collection.
    return dataFolder.isEmpty() ? QString() : FolderKey(dataFolder);
}
