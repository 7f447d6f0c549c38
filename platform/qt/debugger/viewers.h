// The video viewers of the Debug menu: the characters as tiles in a chosen
// palette, the two scroll planes with the screen and the window marked, the
// sprite table with a picture of each sprite, and the palettes as swatches
// with their 12-bit values.
#pragma once

#include "platform/qt/debugger/debug_windows.h"

class QComboBox;
class QLabel;
class QSpinBox;
class QTableWidget;

class CharactersWindow : public DebugWindow {
public:
    CharactersWindow();
    void refresh(const DebugSnapshot& snapshot) override;

private:
    QComboBox* group_;
    QSpinBox* palette_;
    QLabel* picture_;
};

class PlanesWindow : public DebugWindow {
public:
    PlanesWindow();
    void refresh(const DebugSnapshot& snapshot) override;

private:
    QLabel* planes_[2];
    QLabel* scroll_[2];
};

class SpritesWindow : public DebugWindow {
public:
    SpritesWindow();
    void refresh(const DebugSnapshot& snapshot) override;

private:
    QTableWidget* table_;
};

class PalettesWindow : public DebugWindow {
public:
    PalettesWindow();
    void refresh(const DebugSnapshot& snapshot) override;

private:
    QTableWidget* table_;
};
