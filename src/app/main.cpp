#include <QApplication>
#include <QLabel>

int main(int argc, char **argv) {
  QApplication app(argc, argv);
  QApplication::setApplicationName("Pliro");
  QLabel label("Pliro");
  label.resize(320, 120);
  label.setAlignment(Qt::AlignCenter);
  if (app.arguments().contains("--smoke")) return 0;
  label.show();
  return app.exec();
}
