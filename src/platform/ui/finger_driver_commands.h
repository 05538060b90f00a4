// Driver commands for fingers as a phone reports them, each on its own
// pointer, so scripts can hold one finger on a control while another moves:
//   finger-down ID NAME     finger ID (1..10) touches the middle of control NAME
//   finger-down ID X Y      ... or the point X, Y in reference pixels from the bottom left
//   finger-move ID DX DY S  the finger slides by DX, DY reference pixels over S seconds
//                           of real time (it stays down)
//   finger-up ID            the finger leaves the screen where it is
// The events take the window's finger path into the canvas, which decides for
// each finger whether a control holds it or it turns the view.
#pragma once

namespace marksman::platform {

class ScriptDriver;

void RegisterFingerDriverCommands(ScriptDriver& driver);

}  // namespace marksman::platform
