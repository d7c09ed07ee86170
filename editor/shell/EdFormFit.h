#pragma once

class QWidget;

// Widens what a form places by coordinates so that every text fits the font in use: a label, push button, radio
// button or check box narrower than its text becomes as wide as its text needs, what stands right of it in its
// row moves over by as much, and every container up to the form grows to hold its children. Nothing shrinks or
// moves left: the designed geometry stays the least. A form of fixed size keeps its designed size as its minimum
// and may grow to what its children need. Children placed by a layout are the layout's. GUI thread only.
void EdFitTexts(QWidget& form);
