// The baseline of the start-up figures: a Qt program that prints a line and ends.

#include <QCoreApplication>

#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    std::puts(qPrintable(QCoreApplication::applicationName() + QStringLiteral(" 1.1")));
    return 0;
}
