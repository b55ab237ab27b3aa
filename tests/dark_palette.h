#pragma once

// A palette as dark desktop themes set it, for the tests that check the
// program stays readable under one.

#include <QApplication>
#include <QColor>
#include <QPalette>

// Light text on a near-black base.
inline QPalette DarkPalette()
{
    QPalette p;
    p.setColor(QPalette::Window, QColor(49, 54, 59));
    p.setColor(QPalette::WindowText, QColor(239, 240, 241));
    p.setColor(QPalette::Base, QColor(35, 38, 41));
    p.setColor(QPalette::Text, QColor(239, 240, 241));
    p.setColor(QPalette::Button, QColor(49, 54, 59));
    p.setColor(QPalette::ButtonText, QColor(239, 240, 241));
    p.setColor(QPalette::Highlight, QColor(61, 174, 233));
    p.setColor(QPalette::HighlightedText, QColor(252, 252, 252));
    return p;
}

// The application under the dark palette while it lives.
struct DarkApplicationPalette
{
    const QPalette before = QApplication::palette();
    const QPalette dark = DarkPalette();

    DarkApplicationPalette() { QApplication::setPalette(dark); }
    ~DarkApplicationPalette() { QApplication::setPalette(before); }
    DarkApplicationPalette(const DarkApplicationPalette &) = delete;
    DarkApplicationPalette &operator=(const DarkApplicationPalette &) = delete;
};
