#pragma once

#include <QGenericPlugin>
#include <QObject>
#include <QTimer>

class QWindow;

namespace tondoreel::testing {

// Loaded into an installed tondoreel-pro through QT_QPA_GENERIC_PLUGINS, so that the program
// can be started as delivered and still be closed the way a user closes it: once its window
// is shown, the plugin names it, its icon and the rows of its lists on standard error and
// closes it. The program must then end by itself with status 0.
class WindowCloser : public QObject {
    Q_OBJECT

public:
    WindowCloser();

private:
    void _close_when_shown();
    static void _describe(QWindow* window);

    QTimer _poll;
};

class WindowCloserPlugin : public QGenericPlugin {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID QGenericPluginFactoryInterface_iid FILE "window_closer.json")

public:
    QObject* create(const QString& name, const QString& spec) override;
};

}  // namespace tondoreel::testing
