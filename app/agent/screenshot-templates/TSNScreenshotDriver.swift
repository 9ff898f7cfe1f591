// TSNScreenshotDriver.swift — template of Tessarin Studio
//
// Copy this file into your UI-test target (for example "<App>UITests") and fill in
// `capture(view:)` calls for the screens you want in the App Store. `tessarin screenshots
// run` starts this test once per slot (display type) with `xcodebuild test` and reads the
// screenshots attached to the test run.
//
// Contract with `tessarin screenshots run`:
// - TSN_SCREENSHOT_LANGS: comma-separated App Store locale codes (de-DE,en-US)
// - TSN_SCREENSHOT_SLOT: the display type of this run (APP_IPHONE_67 …)
// - TSN_SCREENSHOT_SCENARIOS: optional, comma-separated scenario names
// - every screenshot is attached as "<locale>__<view>__<slot>"; <locale> must be the
//   "folder" of that language in tessarin-screenshots.json (normally the code itself)
// - one line "SHOT-DONE <locale>" per finished language (progress of the run)

import XCTest

final class TSNScreenshotDriver: XCTestCase {
    private var app: XCUIApplication!
    private var locale = ""
    private var slot = ""

    override func setUpWithError() throws {
        continueAfterFailure = true
    }

    func testScreenshots() throws {
        let env = ProcessInfo.processInfo.environment
        let languages = (env["TSN_SCREENSHOT_LANGS"] ?? "en-US")
            .split(separator: ",")
            .map { $0.trimmingCharacters(in: .whitespaces) }
            .filter { !$0.isEmpty }
        slot = env["TSN_SCREENSHOT_SLOT"] ?? "APP_IPHONE_67"
        let scenarios = Set((env["TSN_SCREENSHOT_SCENARIOS"] ?? "")
            .split(separator: ",")
            .map { $0.trimmingCharacters(in: .whitespaces) }
            .filter { !$0.isEmpty })

        for language in languages {
            locale = language
            log("SHOT-START \(language)")
            app = XCUIApplication()
            // The app seeds its deterministic data in this mode (see TSNScreenshotSeed).
            app.launchArguments = [
                "-screenshotMode",
                "-AppleLanguages", "(\(language))",
                "-AppleLocale", language,
            ]
            app.launch()

            // Navigate through the REAL user interface here. One capture per screen;
            // the view name becomes part of the file name.
            capture(view: "01-home")
            // app.tabBars.buttons["Settings"].tap()
            // capture(view: "02-settings")
            if scenarios.isEmpty || scenarios.contains("detail") {
                // app.cells.firstMatch.tap()
                // capture(view: "03-detail")
            }

            app.terminate()
            log("SHOT-DONE \(language)")
        }
    }

    private func capture(view: String) {
        // Give animations and loading a moment; wait for a real element where you can.
        _ = app.wait(for: .runningForeground, timeout: 10)
        let attachment = XCTAttachment(screenshot: XCUIScreen.main.screenshot())
        attachment.name = "\(locale)__\(view)__\(slot)"
        attachment.lifetime = .keepAlways
        add(attachment)
    }

    private func log(_ line: String) {
        FileHandle.standardError.write((line + "\n").data(using: .utf8)!)
    }
}
