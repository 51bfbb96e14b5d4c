#pragma once

#include <QComboBox>

namespace tondoreel {

// A combo box that a screen reader names by what it is for: "Color profile", then its value
// "Vibrant". Qt's own accessible combo box of this version answers its name with the current
// item even when the box has an accessible name, so that the box is read as a bare "Vibrant";
// a class of its own is what lets this program's interface be found before Qt's.
class LabelledComboBox : public QComboBox {
    Q_OBJECT

public:
    explicit LabelledComboBox(QWidget* parent = nullptr);
};

}  // namespace tondoreel
