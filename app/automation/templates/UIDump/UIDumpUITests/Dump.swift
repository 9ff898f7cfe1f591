import XCTest
import Foundation

// The simulator driver: attaches to the installed app, then carries out one command at
// a time from "cmd.txt" in its Documents folder ("<number>|<verb>|<argument>") and
// answers each with the app's element tree in "state.txt" ("SEQ <number>" first) and a
// screenshot in "shot.png".
final class Dump: XCTestCase {
    func testDriver() throws {
        let files = FileManager.default
        let documents = files.urls(for: .documentDirectory, in: .userDomainMask)[0]
        let cmdURL = documents.appendingPathComponent("cmd.txt")
        let stateURL = documents.appendingPathComponent("state.txt")
        let shotURL = documents.appendingPathComponent("shot.png")
        let readyURL = documents.appendingPathComponent("ready.txt")

        // A new session numbers its commands from 1 again: what an earlier session left
        // must neither be carried out nor taken for this driver's state or readiness.
        for url in [cmdURL, stateURL, readyURL] {
            try? files.removeItem(at: url)
        }

        let bundleID = ProcessInfo.processInfo.environment["UIDUMP_BUNDLE_ID"] ?? "org.example.tessarin"
        let app = XCUIApplication(bundleIdentifier: bundleID)
        app.activate()
        _ = app.wait(for: .runningForeground, timeout: 20)

        print("TSN-DOCS " + documents.path)
        fflush(stdout)

        writeState(seq: 0, app: app, stateURL: stateURL, shotURL: shotURL)
        try? "ready".write(to: readyURL, atomically: true, encoding: .utf8)

        var lastSeq = 0
        let start = Date()
        while Date().timeIntervalSince(start) < 900 {
            guard let line = try? String(contentsOf: cmdURL, encoding: .utf8) else {
                Thread.sleep(forTimeInterval: 0.3)
                continue
            }
            let parts = line.trimmingCharacters(in: .whitespacesAndNewlines)
                .split(separator: "|", maxSplits: 2, omittingEmptySubsequences: false)
                .map(String.init)
            guard parts.count >= 2, let seq = Int(parts[0]), seq > lastSeq else {
                Thread.sleep(forTimeInterval: 0.3)
                continue
            }
            let verb = parts[1]
            let argument = parts.count > 2 ? parts[2] : ""

            switch verb {
            case "TAP":
                let element = app.descendants(matching: .any)
                    .matching(NSPredicate(format: "identifier == %@ OR label == %@", argument, argument))
                    .firstMatch
                if element.waitForExistence(timeout: 5) {
                    element.tap()
                }
            case "TAPXY":
                let numbers = argument.split(separator: "|", omittingEmptySubsequences: false)
                    .map { Double($0) ?? 0 }
                if numbers.count == 2 {
                    app.coordinate(withNormalizedOffset: CGVector(dx: 0, dy: 0))
                        .withOffset(CGVector(dx: numbers[0], dy: numbers[1]))
                        .tap()
                }
            case "STOP":
                lastSeq = seq
                writeState(seq: seq, app: app, stateURL: stateURL, shotURL: shotURL)
                return
            default:
                break
            }

            Thread.sleep(forTimeInterval: 0.6)
            lastSeq = seq
            writeState(seq: seq, app: app, stateURL: stateURL, shotURL: shotURL)
        }
    }

    // "state.txt" with "SEQ <number>", a line feed and the app's element tree, then
    // "shot.png"; both replaced atomically, write errors ignored.
    private func writeState(seq: Int, app: XCUIApplication, stateURL: URL, shotURL: URL) {
        let state = "SEQ \(seq)\n" + app.debugDescription
        try? state.write(to: stateURL, atomically: true, encoding: .utf8)
        try? XCUIScreen.main.screenshot().pngRepresentation.write(to: shotURL, options: .atomic)
    }
}
