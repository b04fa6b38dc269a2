import QtQuick import QtQuick.Controls import Zuv1

    // Placeholder: the upload view is written next.
    Rectangle{id:root objectName: "examUploadScreen" property var controller color:Theme.shade("#FAFAFA", "#1F2937") }
