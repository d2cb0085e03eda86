// norvel-bare-window: the yardstick of the start-up benchmark
// (scripts/startup-benchmark.sh): a Qt main window with seven empty pages
// and nothing else, the least a window like the program's costs to show.

#include <QApplication>
#include <QMainWindow>
#include <QTabWidget>

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Bare Window"));
    auto* pages = new QTabWidget;
    for (int page = 1; page <= 7; ++page)
        pages->addTab(new QWidget, QStringLiteral("Page %1").arg(page));
    window.setCentralWidget(pages);
    window.show();
    return application.exec();
}
