    // Taps the element with the accessibility identifier (waited for up to 8 s), else
    // the element with the label (up to 4 s), else the point at the normalised offset
    // (nx, ny) when both are 0 or greater. An element that never appears is skipped.
    private func tsnTap(_ app: XCUIApplication, identifier: String, label: String, nx: Double, ny: Double) {
        if !identifier.isEmpty {
            let element = app.descendants(matching: .any).matching(identifier: identifier).firstMatch
            if element.waitForExistence(timeout: 8) {
                element.tap()
                return
            }
        }
        if !label.isEmpty {
            let element = app.descendants(matching: .any).matching(NSPredicate(format: "label == %@", label)).firstMatch
            if element.waitForExistence(timeout: 4) {
                element.tap()
                return
            }
        }
        if nx >= 0 && ny >= 0 {
            app.coordinate(withNormalizedOffset: CGVector(dx: nx, dy: ny)).tap()
        }
    }

    // Taps the field with the accessibility identifier (waited for up to 8 s) and types
    // the text into it; a field that never appears is skipped.
    private func tsnType(_ app: XCUIApplication, identifier: String, text: String) {
        let element = app.descendants(matching: .any).matching(identifier: identifier).firstMatch
        guard element.waitForExistence(timeout: 8) else { return }
        element.tap()
        element.typeText(text)
    }

    // Swipes on the element with the identifier, or with the label when the identifier
    // is empty (waited for up to 8 s); "up", "down", "left", anything else right.
    private func tsnSwipe(_ app: XCUIApplication, identifier: String, label: String, direction: String) {
        let candidates = app.descendants(matching: .any)
        let element = identifier.isEmpty
            ? candidates.matching(NSPredicate(format: "label == %@", label)).firstMatch
            : candidates.matching(identifier: identifier).firstMatch
        guard element.waitForExistence(timeout: 8) else { return }
        switch direction {
        case "up": element.swipeUp()
        case "down": element.swipeDown()
        case "left": element.swipeLeft()
        default: element.swipeRight()
        }
    }
