#pragma once
// Drawing a DXF drawing (or a part of it) with a QPainter: drawing
// coordinates (y up) are mapped into a target rectangle (y down).
#include "platform/dxf/dxf.h"

#include <QColor>
#include <QImage>
#include <QPainterPath>
#include <QTransform>

class QPainter;

namespace fx::dxf {

// The transform that shows window (drawing coordinates) in target (device
// coordinates), with equal scale in x and y, centred, y turned upwards.
QTransform fitTransform(const QRectF &window, const QRectF &target);

// Outlines as painter paths in drawing coordinates; arcs are flattened to
// steps of at most 2°.
QPainterPath chainPath(const std::vector<Vertex> &vertices, bool closed);
QPainterPath loopPath(const Loop &loop);
QPainterPath regionPath(const Region &region); // odd-even fill: holes stay open
QPainterPath entityPath(const Entity &entity); // empty for texts

struct RenderStyle {
    QColor line = Qt::black;
    QColor text = Qt::black;
    double lineWidth = 1; // device pixels, whatever the scale
    // Draws only the entities lying wholly inside this rectangle (drawing
    // coordinates), as a window selection picks them; empty: all.
    QRectF selectionWindow;
    // Told how far the drawing has come (0 to 1) as it goes; may throw to stop it.
    Progress progress;
};

// The length of the lines and curves of the drawing as the transform draws
// them, in device pixels (arcs by their length): the work a picture of it
// takes grows with it.
double drawnLength(const Drawing &drawing, const QTransform &transform);

// Draws the entities with the transform (see fitTransform).
void render(QPainter &painter, const Drawing &drawing, const QTransform &transform, const RenderStyle &style = {});

// A picture of size pixels on white showing window of the drawing.
QImage renderImage(const Drawing &drawing, const QRectF &window, const QSize &size, const RenderStyle &style = {});

} // namespace fx::dxf
