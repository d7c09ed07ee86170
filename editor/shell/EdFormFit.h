#pragma once

class QLineEdit;
class QString;
class QWidget;

// Widens what a form places by coordinates so that every text fits the font in use: a label, push button, radio
// button or check box narrower than its text, a combo box narrower than its widest item, or a number field
// narrower than the widest number it takes (its fit sample, else the bounds of its integer or double validator),
// becomes as wide as that needs, what stands right of it in its row moves over by as much, and every container up
// to the form grows to hold its children. A dialog becomes wide enough for its title beside the
// title bar's buttons. Nothing shrinks or moves left: the designed geometry stays the least. A form of fixed size
// keeps its designed size as its minimum and may grow to what its children need. Children placed by a layout are
// the layout's, but a container placed by coordinates grows to what its own layout needs. GUI thread only.
void EdFitTexts(QWidget& form);

// The widest text the field shows (for example "-000.000" for six significant digits with a sign), which
// EdFitTexts makes room for. Set before the form is fitted.
void EdSetFitSample(QLineEdit& field, const QString& sample);
