#include "gui/combo_box_accessible.h"

#include <QAccessibleWidget>
#include <QComboBox>

namespace tondoreel {

namespace {

class NamedComboBox : public QAccessibleWidget {
public:
    explicit NamedComboBox(QComboBox* box) : QAccessibleWidget(box, QAccessible::ComboBox) {}

    QString text(QAccessible::Text kind) const override {
        if (kind == QAccessible::Value) {
            return box()->currentText();
        }
        return QAccessibleWidget::text(kind);  // the name and description the window gave
    }

    QStringList actionNames() const override {
        return QStringList{showMenuAction()} + QAccessibleWidget::actionNames();
    }

    void doAction(const QString& action) override {
        if (action == showMenuAction() || action == pressAction()) {
            box()->showPopup();
            return;
        }
        QAccessibleWidget::doAction(action);
    }

private:
    QComboBox* box() const { return static_cast<QComboBox*>(widget()); }
};

// Asked for each class of an object from the most derived one up, after Qt's own factory,
// which knows nothing of this class.
QAccessibleInterface* labelled_combo_box(const QString& class_name, QObject* object) {
    if (class_name != QLatin1String(LabelledComboBox::staticMetaObject.className())) {
        return nullptr;
    }
    return new NamedComboBox(static_cast<QComboBox*>(object));
}

}  // namespace

LabelledComboBox::LabelledComboBox(QWidget* parent) : QComboBox(parent) {
    static const bool installed = [] {
        QAccessible::installFactory(labelled_combo_box);
        return true;
    }();
    (void)installed;
}

}  // namespace tondoreel
