import SwiftUI

// The host application of the UI-test bundle. The tests attach to the user's own app by
// its bundle identifier; this app only carries them.
@main
struct UIDumpApp: App {
    var body: some Scene {
        WindowGroup {
            Text("UIDump host")
                .padding()
        }
    }
}
