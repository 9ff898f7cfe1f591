// TSNScreenshotSeed.swift — template of Tessarin Studio
//
// Copy this file into your APP target. Started with the launch argument
// "-screenshotMode" (TSNScreenshotDriver does that), the app fills its store with the
// same realistic sample data on every start, so that every language and every device
// shows the same screens. Outside that mode it does nothing.

import Foundation

enum TSNScreenshotSeed {
    static var isActive: Bool {
        ProcessInfo.processInfo.arguments.contains("-screenshotMode")
    }

    /// Call once early at launch (App init or application(_:didFinishLaunchingWithOptions:)).
    static func seedIfNeeded() {
        guard isActive else { return }
        // Idempotent: replace what an earlier screenshot run left, never add to it.
        // 1. Point your store at a separate, throw-away location (in-memory container,
        //    a temporary database file, a separate UserDefaults suite).
        // 2. Delete what is there.
        // 3. Insert the sample data the user confirmed: real-looking names, dates relative
        //    to a fixed day, no personal data.
        // 4. Skip onboarding, rating prompts, permission prompts and paywalls.
        //
        // UserDefaults.standard.set(true, forKey: "hasCompletedOnboarding")
    }
}
