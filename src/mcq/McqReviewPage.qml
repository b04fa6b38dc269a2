import QtQuick
import QtQuick.Controls
import Zuv1

// Placeholder: the review's view is written next.
Rectangle {
    id: root
    objectName: "mcqReviewScreen"
    property var controller
    color: Theme.shade("#FAFAFA", "#1F2937")
}
