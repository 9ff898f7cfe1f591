    // Saves a screenshot of the main screen as "screenshots/<language>/<shot>.png" in the
    // Documents folder ("/" in the shot name written as "-"), then reports the shot.
    // Failures to write are ignored: the run goes on with the next shot.
    private func tsnCapture(_ app: XCUIApplication, language: String, shot: String) {
        let documents = FileManager.default.urls(for: .documentDirectory, in: .userDomainMask)[0]
        let folder = documents.appendingPathComponent("screenshots/" + language, isDirectory: true)
        try? FileManager.default.createDirectory(at: folder, withIntermediateDirectories: true)
        let file = folder.appendingPathComponent(shot.replacingOccurrences(of: "/", with: "-") + ".png")
        try? XCUIScreen.main.screenshot().pngRepresentation.write(to: file, options: .atomic)
        FileHandle.standardError.write("SHOT-CAPTURED \(language) \(shot)\n".data(using: .utf8)!)
    }
