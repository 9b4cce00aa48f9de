#include <QCoreApplication>
#include <QTextStream>

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    QTextStream(stderr) << "Usage: quillapp /O configuration.qmc [/S output.html] [/M1] [/M2 chars] [/M3 kb]\n";
    return 2;
}
