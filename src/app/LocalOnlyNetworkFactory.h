#pragma once

class QQmlEngine;

// Gives the engine network access managers that serve only local files and resources
// (LocalOnlyNetworkAccessManager): no view fetches anything from the network, so a remote image in a
// lesson page is never requested. The program and the view tests install it through this one call,
// before the engine loads anything.
void refuseRemoteNetworkAccess(QQmlEngine &engine);
