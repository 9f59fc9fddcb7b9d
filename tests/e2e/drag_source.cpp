// A drag source for the end-to-end tests: a small window that, when the mouse is pressed in
// it, starts a drag of the files named on its command line (as a file manager would). It prints
// when a drag has started, each action a drop target offers on the way (so that a script can
// wait for the target's answer before it lets go), and the action reported when the drag ended.
#include <QApplication>
#include <QDrag>
#include <QMimeData>
#include <QMouseEvent>
#include <QUrl>
#include <QWidget>

#include <cstdio>

class DragSource : public QWidget {
public:
    explicit DragSource(QList<QUrl> urls) : FUrls(std::move(urls)) {
        setWindowTitle("drag source");
        resize(200, 120);
    }

protected:
    void mousePressEvent(QMouseEvent *) override {
        auto *drag = new QDrag(this);
        auto *mime = new QMimeData;
        mime->setUrls(FUrls);
        drag->setMimeData(mime);
        QObject::connect(drag, &QDrag::actionChanged, [](Qt::DropAction action) {
            std::printf("action: %d\n", static_cast<int>(action));
            std::fflush(stdout);
        });
        std::printf("drag started\n");
        std::fflush(stdout);
        const Qt::DropAction result = drag->exec(Qt::CopyAction | Qt::MoveAction | Qt::LinkAction);
        std::printf("drag ended: %d\n", static_cast<int>(result));
        std::fflush(stdout);
    }

private:
    QList<QUrl> FUrls;
};

int main(int argc, char **argv) {
    QApplication app(argc, argv);
    QList<QUrl> urls;
    for (int i = 1; i < argc; ++i)
        urls << QUrl::fromLocalFile(QString::fromLocal8Bit(argv[i]));
    DragSource w(urls);
    w.move(900, 100);
    w.show();
    return app.exec();
}
