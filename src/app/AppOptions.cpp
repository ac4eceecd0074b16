// SPDX-License-Identifier: MIT
#include "app/AppOptions.h"

#include <QCommandLineParser>

namespace quorvane {

namespace {

// The options QGuiApplication, QApplication and the X11 platform take off the command line.
const char* const QT_VALUE_OPTIONS[] = {
    "platform", "platformpluginpath", "platformtheme", "plugin", "qwindowgeometry", "geometry",
    "qwindowtitle", "title", "qwindowicon", "icon", "display", "name", "session", "style",
    "stylesheet", "qmljsdebugger"};
// These take no value. They are kept apart from the list above because the parser must know
// whether the next argument belongs to the option: "-style fusion" is one option, while a word
// after "-sync" is a positional argument.
const char* const QT_FLAG_OPTIONS[] = {"reverse", "widgetcount", "nograb", "dograb", "sync",
                                       "testability"};

void DescribeOptions(QCommandLineParser& parser, QtOptions qt) {
    // Qt's options come with one dash (-platform), as ours may.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    parser.setApplicationDescription(
        QStringLiteral("Finds and configures ZAQENET interface boards on the local network.\n"
                       "Qt's own options, such as -platform NAME and -style NAME, are taken "
                       "too."));
    parser.addOption({{QStringLiteral("h"), QStringLiteral("help")},
                      QStringLiteral("Show this help and exit.")});
    parser.addOption({QStringLiteral("version"), QStringLiteral("Show the version and exit.")});
    parser.addOption(
        {QStringLiteral("broadcast"),
         QStringLiteral("Where the discovery request goes: the limited broadcast "
                        "255.255.255.255 (default), a directed broadcast such as "
                        "192.168.1.255, or one board."),
         QStringLiteral("ADDR")});
    parser.addOption({QStringLiteral("interface"),
                      QStringLiteral("Scan through this network interface only (repeatable); "
                                     "without it, through every one that can broadcast."),
                      QStringLiteral("NAME")});
    // With Removed, Qt's names stay undeclared, so one that is still in the arguments is reported
    // as an unknown option.
    if (qt == QtOptions::Removed) return;
    for (const char* name : QT_VALUE_OPTIONS) {
        // The non-empty value name is what makes the parser expect a value. The option is declared
        // only so that parsing accepts it; ParseAppOptions never reads it.
        QCommandLineOption option(QString::fromLatin1(name), QString(), QStringLiteral("value"));
        option.setFlags(QCommandLineOption::HiddenFromHelp);
        parser.addOption(option);
    }
    for (const char* name : QT_FLAG_OPTIONS) {
        QCommandLineOption option(QString::fromLatin1(name));
        option.setFlags(QCommandLineOption::HiddenFromHelp);
        parser.addOption(option);
    }
}

// The argument that named option as typed: "-v=3" for v.
QString AsTyped(const QStringList& arguments, const QString& name) {
    // Starts at 1 because the first entry is the program's name.
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString& argument = arguments[i];
        // After a bare "--" the parser treats everything as positional, so no option can be found
        // there.
        if (argument == u"--") break;
        if (!argument.startsWith(u'-')) continue;
        QString bare = argument.mid(argument.startsWith(u"--") ? 2 : 1);
        // Without a '=' indexOf gives -1, and left(-1) keeps the whole string. "--sync=1" becomes
        // "sync=1" and then "sync".
        bare = bare.left(bare.indexOf(u'='));
        if (bare == name) return argument;
    }
    return QStringLiteral("--") + name;
}

// The parser's own error texts, in the words of the other programs.
QString ErrorText(const QCommandLineParser& parser, const QStringList& arguments) {
    // Unknown names are handled first because the parser lists them without their dashes or value;
    // only the first is reported.
    if (!parser.unknownOptionNames().isEmpty()) {
        return QStringLiteral("unknown option '%1'")
            .arg(AsTyped(arguments, parser.unknownOptionNames().front()));
    }
    // Qt puts the option in quotes, as in "Missing value after '--broadcast'.", which becomes
    // "--broadcast needs a value". The tests below rely on the English wording; any other text is
    // passed on unchanged.
    const QString text = parser.errorText();
    const qsizetype open = text.indexOf(u'\'');
    const QString option = text.mid(open + 1, text.lastIndexOf(u'\'') - open - 1);
    if (text.startsWith(u"Missing value")) return option + QStringLiteral(" needs a value");
    if (text.startsWith(u"Unexpected value")) {
        const QString bare = option.mid(option.startsWith(u"--") ? 2 : 1);
        // For "-sync=1" the parser quotes only "-sync", so the full argument is looked up again:
        // "'-sync=1': -sync takes no value".
        return QStringLiteral("'%1': %2 takes no value").arg(AsTyped(arguments, bare), option);
    }
    return text;
}

}  // namespace

// Returns nothing and sets error at the first problem found; on success error is left untouched.
// It neither prints nor exits, so help and version are only flagged for the caller.
std::optional<AppOptions> ParseAppOptions(const QStringList& arguments, QString& error,
                                          QtOptions qt) {
    QCommandLineParser parser;
    DescribeOptions(parser, qt);
    if (!parser.parse(arguments)) {
        error = ErrorText(parser, arguments);
        return std::nullopt;
    }
    // No positional arguments are accepted, and that includes anything after "--".
    if (!parser.positionalArguments().isEmpty()) {
        error = QStringLiteral("unexpected argument '%1'").arg(parser.positionalArguments().front());
        return std::nullopt;
    }
    AppOptions options;
    options.showHelp = parser.isSet(QStringLiteral("help"));
    options.showVersion = parser.isSet(QStringLiteral("version"));
    // Keeps each name in the order typed, duplicates included; the list is empty when the option
    // was not given.
    options.interfaces = parser.values(QStringLiteral("interface"));
    for (const QString& name : options.interfaces) {
        // "--interface=" gets past the parser with an empty value, so it has to be refused here.
        if (name.isEmpty()) {
            error = QStringLiteral("--interface needs an interface name");
            return std::nullopt;
        }
    }
    if (parser.isSet(QStringLiteral("broadcast"))) {
        // If the option is repeated, value() returns the last one. Without the option,
        // options.broadcast keeps its default from AppOptions.
        const QString value = parser.value(QStringLiteral("broadcast"));
        const std::optional<Ipv4Address> address = ParseIpv4(value.toStdString());
        if (!address) {
            error = QStringLiteral("--broadcast: ") +
                    QString::fromStdString(NotAnIpv4Text(value.toStdString(), BROADCAST_EXAMPLE));
            return std::nullopt;
        }
        options.broadcast = *address;
    }
    return options;
}

QString AppUsage(const QString& program) {
    QCommandLineParser parser;
    // Qt's options are hidden from the help anyway, so leaving them out does not change the text.
    DescribeOptions(parser, QtOptions::Removed);
    QString text = parser.helpText();
    // Without a QCoreApplication the parser cannot know the program's name.
    const qsizetype lineEnd = text.indexOf(u'\n');
    // Replaces the first line, the parser's own usage line. The rest is taken from the newline
    // onward, so the line break is kept.
    return QStringLiteral("Usage: %1 [options]").arg(program) + text.mid(lineEnd);
}

}  // namespace quorvane
